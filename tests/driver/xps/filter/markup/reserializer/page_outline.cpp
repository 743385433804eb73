/*
 * Parses a page with the MSXML 6 SAX reader from an in-memory stream and records an outline. It
 * holds one line per start tag, with its qualified name and attributes in reader order, and one
 * line per end tag. Values appear as the reader resolved them, and text, white space and
 * instructions are ignored. The result holds the code of the first failing step, or of the parse.
 */
#include "tests/driver/xps/filter/markup/reserializer/page_outline.h"

#include <new>

#include "driver/xps/filter/framework/unknown_base.h"
#include "platform/com/comptr.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"
#include "platform/xml/sax.h"
#include "platform/xml/utf.h"

namespace {

std::string Utf8(const WCHAR* text, int length) {
  std::string out;
  // A value that does not convert shows as a marker string, so outlines still compare instead of
  // the parse stopping.
  if (!xmlsvc::Utf8FromUtf16(std::u16string_view(text, static_cast<std::size_t>(length)), out)) {
    return "(not UTF-16)";
  }
  return out;
}

// Appends to a vector the caller owns, which must outlive the parse.
class COutlineHandler final : public CUnknownBase<ISAXContentHandler> {
 public:
  explicit COutlineHandler(std::vector<std::string>* lines) : lines_(lines) {}

  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength,
                       ISAXAttributes* attributes) override {
    std::string line = "<" + Utf8(qName, qNameLength);
    int count = 0;
    // A failure to read any attribute ends the parse with E_FAIL.
    if (FAILED(attributes->getLength(&count))) return E_FAIL;
    for (int i = 0; i < count; ++i) {
      const WCHAR* name = nullptr;
      const WCHAR* value = nullptr;
      int nameLength = 0;
      int valueLength = 0;
      if (FAILED(attributes->getQName(i, &name, &nameLength)) ||
          FAILED(attributes->getValue(i, &value, &valueLength))) {
        return E_FAIL;
      }
      // Values go between double quotes without escaping, so a line is for comparison only and is
      // not markup.
      line += " " + Utf8(name, nameLength) + "=\"" + Utf8(value, valueLength) + "\"";
    }
    lines_->push_back(line + ">");
    return S_OK;
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength) override {
    lines_->push_back("</" + Utf8(qName, qNameLength) + ">");
    return S_OK;
  }
  HRESULT characters(const WCHAR*, int) override { return S_OK; }
  HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

 private:
  // Private, so only the last Release destroys the handler.
  ~COutlineHandler() override = default;

  std::vector<std::string>* lines_;
};

}  // namespace

PageOutline ReadPageOutline(const std::string& page) {
  PageOutline outline;
  CComPtr<ISAXXMLReader> reader;
  outline.result = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                    reinterpret_cast<void**>(&reader));
  if (FAILED(outline.result)) return outline;
  CComPtr<IStream> stream;
  // TRUE lets the stream free its memory when released.
  outline.result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(outline.result)) return outline;
  ULONG written = 0;
  outline.result = stream->Write(page.data(), static_cast<ULONG>(page.size()), &written);
  LARGE_INTEGER start{};
  // Write leaves the position at the end, so without the seek the reader would find an empty
  // stream.
  if (SUCCEEDED(outline.result)) outline.result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(outline.result)) return outline;
  CComPtr<COutlineHandler> handler;
  handler.Attach(new COutlineHandler(&outline.lines));
  // The reader holds the handler during the parse. Setting it back to nullptr afterwards releases
  // that reference.
  reader->putContentHandler(handler);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The VARIANT borrows the stream without AddRef and is never cleared, so the CComPtr alone keeps
  // the stream alive.
  source.punkVal = stream;
  outline.result = reader->parse(source);
  reader->putContentHandler(nullptr);
  return outline;
}
