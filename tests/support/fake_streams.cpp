/*
 * Implements the in-memory streams. The read stream records every call before acting on it, and
 * Seek and ReadBytes share one position. A test can fail one Seek by its index, fail all reads, or
 * cap each read. The write stream appends to a string and refuses writes once it is closed or from
 * a scripted index on. The factory creates a new read stream at each GetStream and keeps a
 * reference to each one.
 */
#include "tests/support/fake_streams.h"

#include <algorithm>
#include <cstring>
#include <utility>

CFakeReadStream::CFakeReadStream(std::string bytes) : bytes_(std::move(bytes)) {}

HRESULT CFakeReadStream::Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) {
  Call call{Call::Seek};
  call.offset = offset;
  call.origin = origin;
  call.positionGiven = newPosition != nullptr;
  calls_.push_back(call);
  // seeks_ counts Seek calls only, so FailSeekAt(1, e) fails the second Seek whatever reads come
  // between.
  const std::size_t index = seeks_++;
  // A failed Seek leaves the position where it was.
  if (seekFailure_ && seekFailure_->first == index) return seekFailure_->second;

  LONGLONG base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<LONGLONG>(position_); break;
    case 2: base = static_cast<LONGLONG>(bytes_.size()); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  // Example: with 10 bytes at position 4, Seek(-6, 1) targets -2 and fails, while Seek(3, 2) moves
  // to 13, past the end.
  const LONGLONG target = base + offset;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<std::size_t>(target);
  if (newPosition) *newPosition = position_;
  return S_OK;
}

HRESULT CFakeReadStream::ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) {
  Call call{Call::ReadBytes};
  call.count = count;
  call.readGiven = read != nullptr;
  call.endGiven = endOfFile != nullptr;
  calls_.push_back(call);
  // *read is zeroed before the failure checks, so a refused call reports 0 bytes.
  if (read) *read = 0;
  if (FAILED(readFailure_)) return readFailure_;
  if (!buffer && count > 0) return E_POINTER;

  // Guards against a position past the end left by Seek, where size minus position would wrap
  // around.
  const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  std::size_t n = std::min<std::size_t>(count, available);
  // Example: with chunk 4, count 10 and 12 bytes available, the read hands out 4 bytes.
  if (chunk_ > 0) n = std::min<std::size_t>(n, chunk_);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (read) *read = static_cast<ULONG>(n);
  // The flag is set by the read that reaches the end, not only by a later empty read.
  if (endOfFile) *endOfFile = position_ >= bytes_.size() ? TRUE : FALSE;
  return S_OK;
}

void CFakeReadStream::FailSeekAt(std::size_t call, HRESULT failure) { seekFailure_ = {call, failure}; }
void CFakeReadStream::FailReadsWith(HRESULT failure) { readFailure_ = failure; }
void CFakeReadStream::LimitReadsTo(ULONG chunk) { chunk_ = chunk; }

HRESULT CFakeWriteStream::WriteBytes(const void* buffer, ULONG count, ULONG* written) {
  if (written) *written = 0;
  const std::size_t index = writes_++;
  // The closed check comes before the scripted failure, so every write after Close is counted in
  // writesAfterClose_.
  if (closes_ > 0) {
    ++writesAfterClose_;
    return E_UNEXPECTED;
  }
  // From the scripted index on, every write fails; earlier writes succeed.
  if (writeFailure_ && index >= writeFailure_->first) return writeFailure_->second;
  if (!buffer && count > 0) return E_POINTER;
  bytes_.append(static_cast<const char*>(buffer), count);
  if (written) *written = count;
  return S_OK;
}

void CFakeWriteStream::FailWritesFrom(std::size_t call, HRESULT failure) { writeFailure_ = {call, failure}; }

CFakeReadStreamFactory::CFakeReadStreamFactory(std::string bytes) : bytes_(std::move(bytes)) {}

HRESULT CFakeReadStreamFactory::GetStream(IPrintReadStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (FAILED(failure_)) return failure_;
  CComPtr<CFakeReadStream> created = MakeFake<CFakeReadStream>(bytes_);
  // The factory's own reference lets a test inspect each stream after the caller released it.
  streams_.push_back(created);
  *stream = created.Detach();
  return S_OK;
}
