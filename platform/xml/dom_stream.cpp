#include "platform/xml/dom_stream.h"

#include <new>
#include <string>

#include "platform/com/byte_stream.h"
#include "platform/xml/dom_document.h"

namespace xmlsvc {
namespace {

class CDocumentStream final : public CByteStream {
 public:
  explicit CDocumentStream(CDomDocument* document) : document_(document) { document_->AddRef(); }
  ~CDocumentStream() override { document_->Release(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (Answers(riid)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    return document_->QueryInterface(riid, object);
  }

  // The content is the document's serialisation; it is changed through the
  // DOM, not through the stream.
  HRESULT Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }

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

 protected:
  // The text is taken when first needed and again whenever reading starts
  // from the beginning, so a reader that seeks back to 0 sees the document
  // as it is now; in between, the position stays meaningful.
  HRESULT Content(std::span<const BYTE>* bytes) override {
    return Guarded([&] {
      if (!taken_ || position_ == 0) {
        snapshot_ = document_->SerializedText();
        taken_ = true;
      }
      *bytes = std::span(reinterpret_cast<const BYTE*>(snapshot_.data()), snapshot_.size());
      return S_OK;
    });
  }

 private:
  CDomDocument* document_;
  std::string snapshot_;
  bool taken_ = false;
};

}  // namespace

HRESULT CreateDocumentStream(CDomDocument* document, IStream** stream) {
  auto* created = new (std::nothrow) CDocumentStream(document);
  if (!created) return E_OUTOFMEMORY;
  *stream = created;
  return S_OK;
}

}  // namespace xmlsvc
