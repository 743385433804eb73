/*
 * Seek only sets position_, the reader's place. ReadBytes first brings the content, at
 * sourcePosition_, up to that place with CatchUp: it rewinds when the reader moved back, then
 * skips forward. Only then does it read, moving both positions by what it got.
 */
#include "host/pipeline/read_stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

CHostReadStream::CHostReadStream(std::shared_ptr<CJobContext> job, std::unique_ptr<CByteSource> source)
    : job_(std::move(job)), source_(std::move(source)) {}

HRESULT CHostReadStream::Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) {
  LONGLONG base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<LONGLONG>(position_); break;
    case 2: base = static_cast<LONGLONG>(source_->Size()); break;
    default: return E_INVALIDARG;
  }
  // Rejects a position before the start and a sum past INT64_MAX. For example, origin 1 at
  // position 10 with offset -11 gives E_INVALIDARG.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return E_INVALIDARG;
  position_ = static_cast<std::uint64_t>(base + offset);
  if (newPosition) *newPosition = position_;
  return S_OK;
}

void CHostReadStream::CatchUp() {
  // The content is read only forwards, so moving back means rewinding to 0 and skipping again.
  if (position_ < sourcePosition_) {
    source_->Rewind();
    sourcePosition_ = 0;
  }
  std::vector<BYTE> scratch;
  while (sourcePosition_ < position_) {
    // Skips in blocks of at most 64 KiB.
    scratch.resize(static_cast<std::size_t>(std::min<std::uint64_t>(position_ - sourcePosition_, 1 << 16)));
    const std::size_t skipped = source_->Read(scratch.data(), scratch.size());
    // Content that ends early stops the skipping.
    if (skipped == 0) break;
    sourcePosition_ += skipped;
  }
}

HRESULT CHostReadStream::ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) {
  if (read) *read = 0;
  if (!buffer && count > 0) return E_POINTER;
  return HostCall(*job_, [&] {
    std::size_t got = 0;
    // A position at or past the end reads nothing and does no catching up.
    if (count > 0 && position_ < source_->Size()) {
      CatchUp();
      auto* bytes = static_cast<BYTE*>(buffer);
      // Keeps reading until count bytes arrive or the content gives none.
      while (got < count) {
        const std::size_t n = source_->Read(bytes + got, count - got);
        if (n == 0) break;
        got += n;
      }
      sourcePosition_ += got;
      position_ += got;
    }
    if (read) *read = static_cast<ULONG>(got);
    if (endOfFile) *endOfFile = position_ >= source_->Size() ? TRUE : FALSE;
    return S_OK;
  });
}
