#pragma once
// How much the host takes from a package. Every size a ZIP file declares
// comes from whoever made the job, so nothing is sized from one unchecked:
// an item must be able to hold what it declares, and a part may hold no more
// than the ceiling of its kind. The README lists these limits.

#include <cstdint>
#include <string>

// Deflate expands its input at most this much: a match of 258 bytes costs
// at least one bit for its length and one for its distance.
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Any part: pages, fonts and images travel through the filter, which may
// hold one whole in memory.
inline constexpr std::uint64_t kMaxPartSize = std::uint64_t{1} << 30;  // 1 GiB

// Relationships parts and the content types, which the host reads whole.
inline constexpr std::uint64_t kMaxMarkupPartSize = std::uint64_t{64} << 20;  // 64 MiB

// A print ticket, from a file or from the package: the filter parses and
// merges it in memory, several times a job.
inline constexpr std::uint64_t kMaxTicketSize = std::uint64_t{4} << 20;  // 4 MiB

// Throws CHostError (invalid input) when size is above ceiling:
// "<where>: <size> bytes, more than the <ceiling> <what> may hold".
void CheckSizeCeiling(const std::string& where, std::uint64_t size, std::uint64_t ceiling, const char* what);
// The same for content whose size is not known, only that it is too much.
[[noreturn]] void ThrowAboveCeiling(const std::string& where, std::uint64_t ceiling, const char* what);
