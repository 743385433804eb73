/*
 * Sets RLIMIT_AS so this process may map only what it maps now plus a given growth, read from the
 * VmSize line of /proc/self/status. Under AddressSanitizer nothing is limited.
 */
#include "tests/host/support/memory_limit.h"

#include <sys/resource.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// VmSize of /proc/self/status, in bytes.
std::uint64_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmSize:") {
      std::uint64_t kilobytes = 0;
      status >> kilobytes;
      // The status file gives the size in kilobytes, so 1024 converts it to bytes.
      return kilobytes * 1024;
    }
  }
  throw std::runtime_error("no VmSize in /proc/self/status");
}

}  // namespace

bool AddressSpaceCanBeLimited() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

void LimitAddressSpaceGrowth(std::uint64_t growth) {
  if (!AddressSpaceCanBeLimited()) return;
  const rlimit limit{MappedBytes() + growth, MappedBytes() + growth};
  if (setrlimit(RLIMIT_AS, &limit) != 0) throw std::runtime_error("setrlimit(RLIMIT_AS)");
}
