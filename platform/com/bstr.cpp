/*
 * Allocates UTF-16 strings as one malloc block holding a 32-bit byte count, the characters and a
 * terminator, and hands out a pointer to the characters so the result works as a plain wide
 * string. PrefixOf steps back from that pointer to reach the block start, which SysFreeString
 * frees and SysStringByteLen reads.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The byte length lives in the four bytes before the characters.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* PrefixOf(BSTR text) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<BYTE*>(text) - kPrefix);
}

std::size_t LengthOf(LPCWSTR text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

BSTR SysAllocStringLen(LPCWSTR text, UINT length) {
  const std::size_t bytes = std::size_t{length} * sizeof(WCHAR);
  // Caps the byte count so it fits in the 32-bit prefix. For example, length 3 gives 6 bytes and a
  // 12-byte block: 4 for the prefix, 6 for the characters, 2 for the terminator.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(WCHAR)) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(WCHAR)));
  if (!block) return nullptr;
  const auto byteLength = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  auto* chars = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  // The terminator is written but is not counted in the stored byte length.
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(LPCWSTR text) {
  if (!text) return nullptr;
  const std::size_t length = LengthOf(text);
  if (length > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, PrefixOf(text), kPrefix);
  return bytes;
}

// Halves the stored byte count, so 6 bytes read back as 3 characters; a null string gives 0.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(WCHAR); }
