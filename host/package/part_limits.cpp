/*
 * Builds the invalid-input messages for content larger than a ceiling, naming the ceiling in whole
 * binary units.
 */
#include "host/package/part_limits.h"

#include "host/package/host_error.h"

namespace {

// Ceilings are whole binary units: "4 MiB", "1 GiB".
std::string Megabytes(std::uint64_t size) {
  // Only an exact multiple of 1 GiB prints in GiB; anything else is shifted down to whole MiB, so
  // a 1.5 GiB ceiling prints as "1536 MiB".
  if (size >= (std::uint64_t{1} << 30) && size % (std::uint64_t{1} << 30) == 0) {
    return std::to_string(size >> 30) + " GiB";
  }
  return std::to_string(size >> 20) + " MiB";
}

}  // namespace

void CheckSizeCeiling(const std::string& where, std::uint64_t size, std::uint64_t ceiling, const char* what) {
  if (size <= ceiling) return;
  ThrowInvalidInput(where + ": " + std::to_string(size) + " bytes, more than the " + Megabytes(ceiling) + " " + what +
                    " may hold");
}

void ThrowAboveCeiling(const std::string& where, std::uint64_t ceiling, const char* what) {
  ThrowInvalidInput(where + ": more than the " + Megabytes(ceiling) + " " + what + " may hold");
}
