#pragma once
// CMarkupHandlerBase: the base of the content handlers that write a page back
// while the XML reader parses it. It owns the 64 KiB byte buffer in which the
// rewritten markup collects, so that the page's write stream sees a few large
// WriteBytes instead of one per tag.
//
// A derived handler builds the text of each event in a CWideBuffer and hands
// it to WriteText with the page's write stream, or builds it as UTF-8 and
// hands it to WriteUtf8; endDocument writes whatever
// is still buffered. One handler writes one page to one stream: the stream
// is not referenced here (the derived handler holds it) and must stay alive
// until endDocument. Every event of this base does nothing and returns S_OK,
// except endDocument.

#include <memory>
#include <string_view>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/framework/unknown_base.h"
#include "platform/pipeline/streams.h"
#include "platform/xml/sax.h"

class CMarkupHandlerBase : public CUnknownBase<ISAXContentHandler> {
 public:
  static constexpr ULONG kBufferSize = 65536;

  HRESULT putDocumentLocator(ISAXLocator* locator) override;
  HRESULT startDocument() override;
  // Writes the buffered bytes, if any, with one WriteBytes to the stream of
  // the latest WriteText, and returns that write's result: a page whose tail
  // could not be written must fail its parse rather than pass for complete.
  HRESULT endDocument() override;
  HRESULT startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri,
                             int uriLength) override;
  HRESULT endPrefixMapping(const WCHAR* prefix, int prefixLength) override;
  HRESULT startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                       int localNameLength, const WCHAR* qName, int qNameLength,
                       ISAXAttributes* attributes) override;
  HRESULT endElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                     int localNameLength, const WCHAR* qName, int qNameLength) override;
  HRESULT characters(const WCHAR* chars, int length) override;
  HRESULT ignorableWhitespace(const WCHAR* chars, int length) override;
  HRESULT processingInstruction(const WCHAR* target, int targetLength, const WCHAR* data,
                                int dataLength) override;
  HRESULT skippedEntity(const WCHAR* name, int nameLength) override;

 protected:
  // Throws CXDException(E_OUTOFMEMORY) when the byte buffer cannot be had.
  CMarkupHandlerBase();
  ~CMarkupHandlerBase() override = default;

  // Converts the text to UTF-8 and buffers it, writing the buffer out first
  // when the text would overflow it; a text larger than the buffer is written
  // at once in one piece, after what was buffered before it. E_POINTER for
  // a null argument; the conversion's failure (E_FAIL for an empty text),
  // with nothing written; otherwise the result of the write the call made,
  // or S_OK when it made none. A failed write loses the bytes it carried,
  // and the text is not written after a loss. Never throws.
  HRESULT WriteText(CWideBuffer* buffer, IPrintWriteStream* stream);
  // The same for text that is UTF-8 already: buffered, or written at once
  // when larger than the buffer, with the same results. An empty text writes
  // nothing and returns S_OK. Never throws.
  HRESULT WriteUtf8(std::string_view bytes, IPrintWriteStream* stream);

 private:
  // Writes the buffered bytes, if any, to the output stream and empties the
  // buffer whatever the outcome.
  HRESULT FlushBuffer();

  IPrintWriteStream* outputStream_ = nullptr;
  ULONG buffered_ = 0;
  std::unique_ptr<BYTE[]> bytes_;
};
