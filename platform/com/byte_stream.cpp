/*
 * Implements reading, seeking, copying and size reporting over whatever bytes a derived stream's
 * Content returns, tracking one shared position_. Every operation asks Content again, so it sees
 * the bytes as they stand after earlier writes.
 */
#include "platform/com/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// A position at or past the end leaves 0 bytes, so reads and copies there do nothing.
std::size_t LeftAfter(std::span<const BYTE> bytes, std::size_t position) {
  return position < bytes.size() ? bytes.size() - position : 0;
}

}  // namespace

HRESULT CByteStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && count > 0) return STG_E_INVALIDPOINTER;
  std::span<const BYTE> bytes;
  const HRESULT hr = Content(&bytes);
  if (FAILED(hr)) return hr;
  // With 10 bytes, position 8 and count 5, n is 2, the position ends at 10 and the result is
  // S_FALSE.
  const std::size_t n = std::min<std::size_t>(count, LeftAfter(bytes, position_));
  if (n > 0) std::memcpy(buffer, bytes.data() + position_, n);
  position_ += n;
  if (read) *read = static_cast<ULONG>(n);
  return n == count ? S_OK : S_FALSE;
}

HRESULT CByteStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  LONGLONG base = 0;
  switch (origin) {
    case STREAM_SEEK_SET: break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
    case STREAM_SEEK_END: {
      std::span<const BYTE> bytes;
      const HRESULT hr = Content(&bytes);
      if (FAILED(hr)) return hr;
      base = static_cast<LONGLONG>(bytes.size());
      break;
    }
    default: return STG_E_INVALIDFUNCTION;
  }
  // On a negative target the position is left unchanged.
  const LONGLONG target = base + move.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<std::size_t>(target);
  if (position) position->QuadPart = position_;
  return S_OK;
}

HRESULT CByteStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                            ULARGE_INTEGER* written) {
  if (read) read->QuadPart = 0;
  if (written) written->QuadPart = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  std::span<const BYTE> bytes;
  HRESULT hr = Content(&bytes);
  if (FAILED(hr)) return hr;
  // Copies at most what is left after the position.
  const auto n = static_cast<std::size_t>(std::min<ULONGLONG>(count.QuadPart, LeftAfter(bytes, position_)));
  ULONGLONG done = 0;
  hr = WriteAllToStream(target, bytes.data() + position_, n, &done);
  // The position advances by all n bytes, and read reports n, while written reports only what the
  // target accepted.
  position_ += n;
  if (read) read->QuadPart = n;
  if (written) written->QuadPart = done;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CByteStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  std::span<const BYTE> bytes;
  const HRESULT hr = Content(&bytes);
  if (FAILED(hr)) return hr;
  // Zeroing leaves pwcsName null whatever the flags ask, and all times are left zero.
  std::memset(stat, 0, sizeof(*stat));
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = bytes.size();
  return S_OK;
}
