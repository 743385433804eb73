/*
 * Reads a page root's namespace URI and xml:lang in one pass that stops at the first tag.
 * CRootReader fills a PageRoot on the first start tag and returns E_ABORT. ReadPageRoot swaps that
 * into the caller's PageRoot only when the tag was reached.
 */
#include "driver/xps/filter/filters/watermark/page_root.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/part_reading.h"

namespace {

// What the handler returns to end the parse once it has what it came for.
constexpr HRESULT kEnoughRead = E_ABORT;

constexpr WCHAR kLanguageAttribute[] = u"xml:lang";
constexpr int kLanguageAttributeLength = 8;

class CRootReader final : public CQuietContentHandler {
 public:
  HRESULT startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR*, int, const WCHAR*, int,
                       ISAXAttributes* attributes) override {
    const WCHAR* language = nullptr;
    int languageLength = 0;
    // On a failed lookup the length is zeroed, so nothing is copied. A missing xml:lang is not an
    // error.
    if (!attributes ||
        FAILED(attributes->getValueFromQName(kLanguageAttribute, kLanguageAttributeLength, &language,
                                             &languageLength))) {
      languageLength = 0;
    }
    const HRESULT hr = GuardedCall([&] {
      if (namespaceUri && namespaceUriLength > 0) {
        root_.namespaceUri.assign(namespaceUri, static_cast<std::size_t>(namespaceUriLength));
      }
      if (language && languageLength > 0) root_.language.assign(language, static_cast<std::size_t>(languageLength));
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    found_ = true;
    return kEnoughRead;
  }

  bool Found() const { return found_; }
  PageRoot& Root() { return root_; }

 private:
  bool found_ = false;
  PageRoot root_;
};

}  // namespace

HRESULT ReadPageRoot(IFixedPage* page, PageRoot* root) {
  // Reset first, so that a failure, or a root with neither namespace nor language, leaves both
  // fields empty.
  if (!page || !root) return E_POINTER;
  *root = PageRoot();
  CComPtr<CRootReader> handler;
  HRESULT hr = GuardedCall([&] {
    handler.Attach(new CRootReader());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  PartParse parse;
  hr = PreparePartParse(page, handler, nullptr, &parse);
  if (SUCCEEDED(hr)) hr = RunPartParse(parse);
  // Once the root was seen, the expected E_ABORT is dropped. Otherwise the parse's failure is
  // returned, or E_FAIL when the markup ended without an element.
  if (!handler->Found()) return FAILED(hr) ? hr : E_FAIL;
  std::swap(*root, handler->Root());
  return S_OK;
}
