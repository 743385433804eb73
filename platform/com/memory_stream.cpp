// The in-memory stream behind CreateStreamOnHGlobal.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/byte_stream.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"

namespace {

// Keeps its bytes in a vector that grows on write, and keeps creation, modification and access
// times that Stat reports.
class CMemoryStream final : public CByteStream {
 public:
  // All three times start equal to the creation time.
  CMemoryStream() {
    CoFileTimeNow(&created_);
    modified_ = accessed_ = created_;
  }

  // Only successful reads update the access time; an S_FALSE short read also counts.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    const HRESULT hr = CByteStream::Read(buffer, count, read);
    if (SUCCEEDED(hr)) CoFileTimeNow(&accessed_);
    return hr;
  }

  // Writing past the end grows the vector with zero bytes. For example, with size 4, position 10
  // and count 3, the vector is resized to 13, and bytes 4 to 9 are zero.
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

  // The position is left where it was, so after shrinking it may sit past the end and reads there
  // return nothing.
  HRESULT SetSize(ULARGE_INTEGER size) override {
    try {
      bytes_.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::exception&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    const HRESULT hr = CByteStream::Stat(stat, flags);
    if (FAILED(hr)) return hr;
    stat->mtime = modified_;
    stat->ctime = created_;
    stat->atime = accessed_;
    return S_OK;
  }

  // The copy gets its own times from its constructor, but the same bytes and position.
  HRESULT Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) CMemoryStream();
    if (!clone) return E_OUTOFMEMORY;
    try {
      clone->bytes_ = bytes_;
    } catch (const std::bad_alloc&) {
      // The clone starts with one reference, so this Release deletes it.
      clone->Release();
      return E_OUTOFMEMORY;
    }
    clone->position_ = position_;
    *copy = clone;
    return S_OK;
  }

 protected:
  // The span points into the vector and goes stale when Write or SetSize resizes it.
  HRESULT Content(std::span<const BYTE>* bytes) override {
    *bytes = bytes_;
    return S_OK;
  }

 private:
  std::vector<BYTE> bytes_;
  FILETIME created_{}, modified_{}, accessed_{};
};

}  // namespace

// Loops until all bytes are written or a call fails; written counts the bytes the target reported
// even on failure.
HRESULT WriteAllToStream(ISequentialStream* target, const BYTE* bytes, ULONGLONG count, ULONGLONG* written) {
  if (written) *written = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  ULONGLONG done = 0;
  HRESULT hr = S_OK;
  while (done < count && SUCCEEDED(hr)) {
    // Chunks are capped at 1 GiB so each fits in a ULONG; 3 GiB takes three Write calls.
    const ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(count - done, 1u << 30));
    ULONG wrote = 0;
    hr = target->Write(bytes + done, chunk, &wrote);
    done += wrote;
    // A short write that reports success still ends the loop, as E_FAIL.
    if (SUCCEEDED(hr) && wrote < chunk) hr = E_FAIL;
  }
  if (written) *written = done;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  // A caller-supplied memory handle is refused.
  if (memory) return E_INVALIDARG;  // only streams that own their memory
  auto* created = new (std::nothrow) CMemoryStream();
  // The new stream's single initial reference passes to the caller.
  if (!created) return E_OUTOFMEMORY;
  *stream = created;
  return S_OK;
}
