/*
 * Reads only the xml:lang of a page's root element. A reader is built over a fresh read stream of
 * the page, and its content handler copies the attribute on the first start tag, then returns
 * E_ABORT so the parse stops there. Any outcome other than running out of memory ends in S_OK with
 * what was copied, which is empty when the root was never reached or had no xml:lang.
 */
#include "driver/xps/filter/filters/watermark/page_language.h"

#include "driver/xps/filter/framework/exception_guard.h"
#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "driver/xps/filter/framework/unknown_base.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"
#include "platform/xml/sax.h"

namespace {

constexpr WCHAR kLanguageAttribute[] = u"xml:lang";
// The count of UTF-16 units in kLanguageAttribute without its NUL, as getValueFromQName takes the
// name with a length.
constexpr int kLanguageAttributeLength = 8;

// Keeps the root element's xml:lang and ends the parse there with E_ABORT,
// so that the rest of the page is never read.
class CRootLanguageReader final : public CUnknownBase<ISAXContentHandler> {
 public:
  explicit CRootLanguageReader(std::u16string* language) : language_(language) {}

  // Every path returns a failure, so the root is the only element the reader ever delivers. An
  // empty value leaves language_ as ReadPageLanguage emptied it.
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int,
                       ISAXAttributes* attributes) override {
    const WCHAR* value = nullptr;
    int length = 0;
    if (attributes &&
        SUCCEEDED(attributes->getValueFromQName(kLanguageAttribute, kLanguageAttributeLength, &value, &length)) &&
        value && length > 0) {
      const HRESULT hr = GuardedCall([&] {
        language_->assign(value, static_cast<std::size_t>(length));
        return S_OK;
      });
      // A failed copy is returned instead of E_ABORT, so ReadPageLanguage can see an
      // E_OUTOFMEMORY.
      if (FAILED(hr)) return hr;
    }
    return E_ABORT;
  }

  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT characters(const WCHAR*, int) override { return S_OK; }
  HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

 private:
  ~CRootLanguageReader() override = default;

  std::u16string* language_;
};

}  // namespace

HRESULT ReadPageLanguage(IFixedPage* page, std::u16string* language) {
  if (!page || !language) return E_POINTER;
  // Emptied first, so early returns and parses that stop before the root leave no stale language.
  language->clear();
  CComPtr<CRootLanguageReader> handler;
  HRESULT hr = GuardedCall([&] {
    handler.Attach(new CRootLanguageReader(language));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  CComPtr<ISAXXMLReader> reader;
  hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                        reinterpret_cast<void**>(&reader));
  if (SUCCEEDED(hr)) hr = reader->putContentHandler(handler);
  CComPtr<IPrintReadStream> markup;
  if (SUCCEEDED(hr)) hr = page->GetStream(&markup);
  CComPtr<ISequentialStream> stream;
  if (SUCCEEDED(hr)) hr = CPrintReadSequentialStream::Create(markup, &stream);
  if (SUCCEEDED(hr)) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    // The variant borrows stream's reference without AddRef and is never cleared; stream holds the
    // part open through the parse.
    source.punkVal = stream;
    hr = reader->parse(source);
  }
  // The language is emptied so that this failure never comes with a value.
  if (hr == E_OUTOFMEMORY) {
    language->clear();
    return hr;
  }
  // The root was reached (E_ABORT), or the page is read no further: what
  // was found stands, and the rewrite meets any fault of the page itself.
  return S_OK;
}
