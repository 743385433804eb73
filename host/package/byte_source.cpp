#include "host/package/byte_source.h"

#include <algorithm>
#include <cstring>

std::size_t CMemorySource::Read(BYTE* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_->size() - std::min(position_, bytes_->size()));
  if (n > 0) std::memcpy(buffer, bytes_->data() + position_, n);
  position_ += n;
  return n;
}

std::vector<BYTE> ReadAllBytes(CByteSource& source) {
  source.Rewind();
  std::vector<BYTE> bytes(static_cast<std::size_t>(source.Size()));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t got = source.Read(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}
