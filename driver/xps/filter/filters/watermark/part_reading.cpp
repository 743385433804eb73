/*
 * Feeds a part's markup to the platform's SAX reader in two steps. PreparePartParse creates the
 * reader, attaches the handlers and wraps the part's read stream in a PartParse. RunPartParse then
 * hands that stream to the reader.
 */
#include "driver/xps/filter/filters/watermark/part_reading.h"

#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

HRESULT PreparePartParse(IPartBase* part, ISAXContentHandler* handler, ISAXErrorHandler* errors, PartParse* parse) {
  if (!part || !handler || !parse) return E_POINTER;
  HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                reinterpret_cast<void**>(&parse->reader));
  if (SUCCEEDED(hr)) hr = parse->reader->putContentHandler(handler);
  if (SUCCEEDED(hr) && errors) hr = parse->reader->putErrorHandler(errors);
  if (FAILED(hr)) return hr;
  CComPtr<IPrintReadStream> markup;
  hr = part->GetStream(&markup);
  if (FAILED(hr)) return hr;
  return CPrintReadSequentialStream::Create(markup, &parse->markup);
}

HRESULT RunPartParse(PartParse& parse) {
  // E_PENDING when PreparePartParse did not fill both members.
  if (!parse.reader || !parse.markup) return E_PENDING;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The variant borrows parse.markup's reference and is never cleared.
  source.punkVal = parse.markup;
  return parse.reader->parse(source);
}
