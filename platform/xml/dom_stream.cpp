#include "platform/xml/dom_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/object.h"
#include "platform/xml/dom_document.h"

namespace xmlsvc {
namespace {

class CDocumentStream final : public CPlatformObject<IStream> {
 public:
  explicit CDocumentStream(CDomDocument* document) : document_(document) { document_->AddRef(); }
  ~CDocumentStream() override { document_->Release(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IStream) || IsEqualGUID(riid, IID_ISequentialStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    return document_->QueryInterface(riid, object);
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && count > 0) return STG_E_INVALIDPOINTER;
    return Guarded([&] {
      Refresh();
      const std::size_t available = position_ < snapshot_.size() ? snapshot_.size() - position_ : 0;
      const std::size_t n = std::min<std::size_t>(count, available);
      if (n > 0) std::memcpy(buffer, snapshot_.data() + position_, n);
      position_ += n;
      if (read) *read = static_cast<ULONG>(n);
      return n == count ? S_OK : S_FALSE;
    });
  }

  // The content is the document's serialisation; it is changed through the
  // DOM, not through the stream.
  HRESULT Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return Guarded([&] {
      LONGLONG base = 0;
      switch (origin) {
        case STREAM_SEEK_SET: break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
        case STREAM_SEEK_END:
          Refresh();
          base = static_cast<LONGLONG>(snapshot_.size());
          break;
        default: return STG_E_INVALIDFUNCTION;
      }
      const LONGLONG target = base + move.QuadPart;
      if (target < 0) return STG_E_INVALIDFUNCTION;
      position_ = static_cast<std::size_t>(target);
      if (position) position->QuadPart = position_;
      return S_OK;
    });
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    return Guarded([&] {
      Refresh();
      const std::size_t available = position_ < snapshot_.size() ? snapshot_.size() - position_ : 0;
      const auto n = static_cast<std::size_t>(std::min<ULONGLONG>(count.QuadPart, available));
      ULONGLONG done = 0;
      const HRESULT hr = WriteAllToStream(
          target, reinterpret_cast<const BYTE*>(snapshot_.data()) + position_, n, &done);
      position_ += n;
      if (read) read->QuadPart = n;
      if (written) written->QuadPart = done;
      return FAILED(hr) ? hr : S_OK;
    });
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    return Guarded([&] {
      Refresh();
      std::memset(stat, 0, sizeof(*stat));
      stat->type = STGTY_STREAM;
      stat->cbSize.QuadPart = snapshot_.size();
      return S_OK;
    });
  }

  HRESULT Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    return Guarded([&] {
      auto* clone = new (std::nothrow) CDocumentStream(document_);
      if (!clone) return E_OUTOFMEMORY;
      try {
        clone->snapshot_ = snapshot_;
      } catch (...) {
        clone->Release();
        throw;
      }
      clone->taken_ = taken_;
      clone->position_ = position_;
      *copy = clone;
      return S_OK;
    });
  }

 private:
  // The text is taken when first needed and again whenever reading starts
  // from the beginning, so a reader that seeks back to 0 sees the document
  // as it is now; in between, the position stays meaningful.
  void Refresh() {
    if (taken_ && position_ != 0) return;
    snapshot_ = document_->SerializedText();
    taken_ = true;
  }

  CDomDocument* document_;
  std::string snapshot_;
  bool taken_ = false;
  std::size_t position_ = 0;
};

}  // namespace

HRESULT CreateDocumentStream(CDomDocument* document, IStream** stream) {
  auto* created = new (std::nothrow) CDocumentStream(document);
  if (!created) return E_OUTOFMEMORY;
  *stream = created;
  return S_OK;
}

}  // namespace xmlsvc
