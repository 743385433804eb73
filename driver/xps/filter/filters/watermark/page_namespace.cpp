/*
 * Finds the namespace URI of a page's first element. The handler records it on the first start tag
 * and returns E_ABORT to stop the parse. The caller judges the outcome by whether that tag was
 * seen, not by the parse's result.
 */
#include "driver/xps/filter/filters/watermark/page_namespace.h"

#include "driver/xps/filter/filters/watermark/part_reading.h"
#include "driver/xps/filter/framework/exception_guard.h"

namespace {

// What the handler returns to end the parse once it has what it came for.
constexpr HRESULT kEnoughRead = E_ABORT;

class CFirstElementNamespace final : public CQuietContentHandler {
 public:
  HRESULT startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR*, int, const WCHAR*, int,
                       ISAXAttributes*) override {
    const HRESULT hr = GuardedCall([&] {
      if (namespaceUri && namespaceUriLength > 0) {
        namespace_.assign(namespaceUri, static_cast<std::size_t>(namespaceUriLength));
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    // Set only after the copy succeeded, so a failed copy leaves Found false and its error becomes
    // the result.
    found_ = true;
    return kEnoughRead;
  }

  bool Found() const { return found_; }
  std::u16string& Namespace() { return namespace_; }

 private:
  bool found_ = false;
  std::u16string namespace_;
};

}  // namespace

HRESULT ReadPageNamespace(IFixedPage* page, std::u16string* pageNamespace) {
  if (!page || !pageNamespace) return E_POINTER;
  CComPtr<CFirstElementNamespace> handler;
  HRESULT hr = GuardedCall([&] {
    handler.Attach(new CFirstElementNamespace());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  PartParse parse;
  hr = PreparePartParse(page, handler, nullptr, &parse);
  if (SUCCEEDED(hr)) hr = RunPartParse(parse);
  // Once an element was seen, the expected E_ABORT is dropped. Otherwise the parse's failure is
  // passed on, or E_FAIL when the markup ended without an element.
  if (!handler->Found()) return FAILED(hr) ? hr : E_FAIL;
  pageNamespace->swap(handler->Namespace());
  return S_OK;
}
