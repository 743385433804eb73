// The in-memory stream behind CreateStreamOnHGlobal.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"

namespace {

class CMemoryStream final : public CPlatformObject<IStream> {
 public:
  CMemoryStream() {
    CoFileTimeNow(&created_);
    modified_ = accessed_ = created_;
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && count > 0) return STG_E_INVALIDPOINTER;
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = std::min<std::size_t>(count, available);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    CoFileTimeNow(&accessed_);
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && count > 0) return STG_E_INVALIDPOINTER;
    try {
      if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    if (written) *written = count;
    CoFileTimeNow(&modified_);
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(bytes_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(target);
    if (position) position->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    try {
      bytes_.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::exception&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = static_cast<std::size_t>(std::min<ULONGLONG>(count.QuadPart, available));
    ULONGLONG done = 0;
    const HRESULT hr = WriteAllToStream(target, bytes_.data() + position_, n, &done);
    position_ += n;
    if (read) read->QuadPart = n;
    if (written) written->QuadPart = done;
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    stat->mtime = modified_;
    stat->ctime = created_;
    stat->atime = accessed_;
    return S_OK;
  }

  HRESULT Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) CMemoryStream();
    if (!clone) return E_OUTOFMEMORY;
    try {
      clone->bytes_ = bytes_;
    } catch (const std::bad_alloc&) {
      clone->Release();
      return E_OUTOFMEMORY;
    }
    clone->position_ = position_;
    *copy = clone;
    return S_OK;
  }

 protected:
  bool Answers(REFIID riid) const override {
    return IsEqualGUID(riid, IID_IStream) || IsEqualGUID(riid, IID_ISequentialStream);
  }

 private:
  std::vector<BYTE> bytes_;
  std::size_t position_ = 0;
  FILETIME created_{}, modified_{}, accessed_{};
};

}  // namespace

HRESULT WriteAllToStream(ISequentialStream* target, const BYTE* bytes, ULONGLONG count, ULONGLONG* written) {
  if (written) *written = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  ULONGLONG done = 0;
  HRESULT hr = S_OK;
  while (done < count && SUCCEEDED(hr)) {
    const ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(count - done, 1u << 30));
    ULONG wrote = 0;
    hr = target->Write(bytes + done, chunk, &wrote);
    done += wrote;
    if (SUCCEEDED(hr) && wrote < chunk) hr = E_FAIL;
  }
  if (written) *written = done;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (memory) return E_INVALIDARG;  // only streams that own their memory
  auto* created = new (std::nothrow) CMemoryStream();
  if (!created) return E_OUTOFMEMORY;
  *stream = created;
  return S_OK;
}
