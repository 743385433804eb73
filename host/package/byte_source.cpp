/*
 * Reads content held in memory, and collects the whole content of any source from its start in 64
 * KiB chunks.
 */
#include "host/package/byte_source.h"

#include <algorithm>
#include <cstring>

std::size_t CMemorySource::Read(BYTE* buffer, std::size_t size) {
  // Clamping position_ to the size keeps the subtraction from wrapping below zero, so at or past
  // the end n is 0.
  const std::size_t n = std::min(size, bytes_->size() - std::min(position_, bytes_->size()));
  if (n > 0) std::memcpy(buffer, bytes_->data() + position_, n);
  position_ += n;
  return n;
}

std::vector<BYTE> ReadAllBytes(CByteSource& source) {
  // Grown by what the content holds, never sized by what it claims.
  source.Rewind();
  std::vector<BYTE> bytes;
  std::vector<BYTE> chunk(1 << 16);
  while (const std::size_t got = source.Read(chunk.data(), chunk.size())) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return bytes;
}
