/*
 * Adapts a pipeline IPrintReadStream to IStream. Read and Seek go to the wrapped stream, Stat
 * reports a size measured by seeking plus three file times, and every writing method returns
 * E_NOTIMPL. The times are all taken at construction, and only Read updates one of them, the
 * access time. Create runs the constructor inside GuardedCall so its failures come back as an
 * HRESULT.
 */
#include "driver/xps/filter/framework/print_read_istream.h"

#include <cstring>
#include <new>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"

namespace {

constexpr WCHAR kStreamName[] = u"PrintReadStream";

}  // namespace

CPrintReadIStream::CPrintReadIStream(IPrintReadStream* stream) {
  if (!stream) ThrowHResult(E_POINTER);
  stream_ = stream;
  ThrowIfFailed(CoFileTimeNow(&modified_));
  ThrowIfFailed(CoFileTimeNow(&created_));
  ThrowIfFailed(CoFileTimeNow(&accessed_));
}

HRESULT CPrintReadIStream::Create(IPrintReadStream* stream, IStream** adapter) {
  if (!adapter) return E_POINTER;
  *adapter = nullptr;
  return GuardedCall([&] {
    *adapter = new CPrintReadIStream(stream);
    return S_OK;
  });
}

HRESULT CPrintReadIStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (!buffer || !read) return E_POINTER;
  const HRESULT hr = CoFileTimeNow(&accessed_);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  BOOL endOfFile = FALSE;
  // The end-of-stream flag is dropped, so a caller learns of the end only from the count in *read.
  return stream_->ReadBytes(buffer, count, read, &endOfFile);
}

HRESULT CPrintReadIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  ULONGLONG moved = 0;
  const HRESULT hr = stream_->Seek(move.QuadPart, origin, &moved);
  // position is optional, since IStream callers may pass null for the new position.
  if (SUCCEEDED(hr) && position) position->QuadPart = moved;
  return hr;
}

HRESULT CPrintReadIStream::MeasureSize() {
  ULONGLONG position = 0;
  // The current position is saved first and restored at the end, so measuring leaves the read
  // position where it was. If a seek fails after the seek to the end, the stream stays at the end.
  HRESULT hr = stream_->Seek(0, STREAM_SEEK_CUR, &position);
  if (FAILED(hr)) return hr;
  ULONGLONG size = 0;
  hr = stream_->Seek(0, STREAM_SEEK_END, &size);
  if (FAILED(hr)) return hr;
  hr = stream_->Seek(static_cast<LONGLONG>(position), STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  size_ = size;
  return S_OK;
}

HRESULT CPrintReadIStream::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return E_POINTER;
  if (size_ == 0) {
    const HRESULT hr = MeasureSize();
    if (FAILED(hr)) return hr;
  }

  HRESULT hr = S_OK;
  stat->pwcsName = nullptr;
  if (flags == STATFLAG_DEFAULT) {
    stat->pwcsName = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kStreamName)));
    if (stat->pwcsName) {
      std::memcpy(stat->pwcsName, kStreamName, sizeof(kStreamName));
    } else {
      // A failed name allocation still fills every other field and reports E_OUTOFMEMORY, with
      // pwcsName left null.
      hr = E_OUTOFMEMORY;
    }
  }
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = size_;
  stat->mtime = modified_;
  stat->ctime = created_;
  stat->atime = accessed_;
  stat->grfMode = STGM_SHARE_DENY_WRITE;
  stat->grfLocksSupported = LOCK_WRITE;
  stat->clsid = GUID_NULL;
  stat->grfStateBits = 0;
  return hr;
}

HRESULT CPrintReadIStream::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT CPrintReadIStream::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT CPrintReadIStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
  return E_NOTIMPL;
}
HRESULT CPrintReadIStream::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CPrintReadIStream::Revert() { return E_NOTIMPL; }
HRESULT CPrintReadIStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CPrintReadIStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CPrintReadIStream::Clone(IStream**) { return E_NOTIMPL; }
