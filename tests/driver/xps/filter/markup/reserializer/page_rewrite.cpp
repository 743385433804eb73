/*
 * Runs the production page handler over an in-memory page for tests. RewritePage chains a fake
 * read stream, the read-stream adapter and the platform reader, whose content handler is a
 * CPageMarkupHandler that writes into a capture stream, either directly or behind CUtf16Events.
 * After parse it collects the bytes written and what the handler reports about earlier marks.
 * CFixedMarkupWatermark gives that handler markup parsed from a fixed string, over parameters
 * DefaultParams builds once.
 */
#include "tests/driver/xps/filter/markup/reserializer/page_rewrite.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "driver/xps/filter/markup/page_markup_handler.h"
#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"
#include "platform/xml/sax.h"
#include "tests/support/fake_streams.h"

namespace {

// The parameters are built on the first call and shared by every later one; static initialisation
// is thread-safe, and if ThrowIfFailed throws, the static stays uninitialised and the next call
// tries again.
const WatermarkParams& DefaultParams() {
  static const LONG resolution = 0;
  static const WatermarkParams params = [] {
    WatermarkParams defaults;
    ThrowIfFailed(InitWatermarkParams(&defaults, &resolution));
    return defaults;
  }();
  return params;
}

// Passes every event on to a handler, and answers nothing but
// ISAXContentHandler itself.
class CUtf16Events final : public CPlatformObject<ISAXContentHandler> {
 public:
  // handler_ takes its own reference, so the wrapped handler lives as long as the reader holds
  // this go-between.
  explicit CUtf16Events(ISAXContentHandler* handler) : handler_(handler) {}

  HRESULT putDocumentLocator(ISAXLocator* locator) override { return handler_->putDocumentLocator(locator); }
  HRESULT startDocument() override { return handler_->startDocument(); }
  HRESULT endDocument() override { return handler_->endDocument(); }
  HRESULT startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri, int uriLength) override {
    return handler_->startPrefixMapping(prefix, prefixLength, uri, uriLength);
  }
  HRESULT endPrefixMapping(const WCHAR* prefix, int prefixLength) override {
    return handler_->endPrefixMapping(prefix, prefixLength);
  }
  HRESULT startElement(const WCHAR* uri, int uriLength, const WCHAR* localName, int localNameLength,
                       const WCHAR* qName, int qNameLength, ISAXAttributes* attributes) override {
    return handler_->startElement(uri, uriLength, localName, localNameLength, qName, qNameLength, attributes);
  }
  HRESULT endElement(const WCHAR* uri, int uriLength, const WCHAR* localName, int localNameLength,
                     const WCHAR* qName, int qNameLength) override {
    return handler_->endElement(uri, uriLength, localName, localNameLength, qName, qNameLength);
  }
  HRESULT characters(const WCHAR* chars, int length) override { return handler_->characters(chars, length); }
  HRESULT ignorableWhitespace(const WCHAR* chars, int length) override {
    return handler_->ignorableWhitespace(chars, length);
  }
  HRESULT processingInstruction(const WCHAR* target, int targetLength, const WCHAR* data,
                                int dataLength) override {
    return handler_->processingInstruction(target, targetLength, data, dataLength);
  }
  HRESULT skippedEntity(const WCHAR* name, int nameLength) override {
    return handler_->skippedEntity(name, nameLength);
  }

 private:
  CComPtr<ISAXContentHandler> handler_;
};

}  // namespace

CFixedMarkupWatermark::CFixedMarkupWatermark(std::u16string pageMarkup)
    : CWatermark(DefaultParams(), u"Test"), pageMarkup_(std::move(pageMarkup)) {}

// Every call is counted, scripted or not. Unscripted, each call copies the fixed text into a fresh
// buffer and returns what the base's LoadMarkup makes of it.
HRESULT CFixedMarkupWatermark::PreparePageMarkup() {
  ++prepareCalls_;
  if (scriptedPrepare_) return *scriptedPrepare_;
  CWideBuffer text;
  text.Assign(pageMarkup_.c_str(), pageMarkup_.size());
  return LoadMarkup(&text);
}

PageRewrite RewritePage(const std::string& page, CWatermark* watermark, CFakeWriteStream* given,
                        ReaderEvents events, const EarlierMarkPattern* earlierMarks) {
  PageRewrite rewrite;
  // A given stream is wrapped with an added reference, so the caller still owns and releases its
  // own.
  CComPtr<CFakeWriteStream> output = given ? CComPtr<CFakeWriteStream>(given) : MakeFake<CFakeWriteStream>();
  CComPtr<CFakeReadStream> input = MakeFake<CFakeReadStream>(page);
  CComPtr<ISequentialStream> adapter;
  rewrite.result = CPrintReadSequentialStream::Create(input, &adapter);
  // A failed adapter or reader returns at once with only result set and nothing written.
  if (FAILED(rewrite.result)) return rewrite;
  CComPtr<ISAXXMLReader> reader;
  rewrite.result = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                    reinterpret_cast<void**>(&reader));
  if (FAILED(rewrite.result)) return rewrite;
  CComPtr<CPageMarkupHandler> handler;
  // Attach adopts the new object without an AddRef; handler keeps this reference past parse so the
  // handler can be questioned afterwards.
  handler.Attach(new CPageMarkupHandler(output, watermark, earlierMarks));
  CComPtr<ISAXContentHandler> receiver(static_cast<CPageMarkupHandler*>(handler));
  // For Utf16, Attach releases receiver's reference to the handler and puts the go-between in its
  // place; the go-between holds its own reference.
  if (events == ReaderEvents::Utf16) receiver.Attach(new CUtf16Events(handler));
  reader->putContentHandler(receiver);
  // The VARIANT borrows adapter's reference without an AddRef and is never cleared, so adapter
  // alone owns the stream and must outlive parse.
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = adapter;
  rewrite.result = reader->parse(source);
  // Output is taken whatever parse returned, so a failed page still shows what was written before
  // the failure.
  rewrite.output = output->Bytes();
  rewrite.dropped = handler->DroppedDictionaries();
  if (earlierMarks) {
    // stillNamed follows the pattern's order; a dictionary listed twice is checked and recorded
    // twice.
    for (const std::string& dictionary : earlierMarks->dictionaries) {
      if (handler->KeepsReferenceTo(dictionary)) rewrite.stillNamed.push_back(dictionary);
    }
  }
  return rewrite;
}
