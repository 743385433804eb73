#pragma once
// Reading a part's markup through the platform's event reader: the page
// rewrite, the look at a page's namespace and the look into a page's earlier
// marks all stream a part into a content handler this way.

#include "platform/com/comptr.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/pipeline/xps_parts.h"
#include "platform/xml/sax.h"

// The reader with its handlers, and the part's content as it reads it.
struct PartParse {
  CComPtr<ISAXXMLReader> reader;
  CComPtr<ISequentialStream> markup;
};

// Creates the reader, gives it handler and errors (which may be null) and
// opens part's content from its start. The first failure; nothing is read.
HRESULT PreparePartParse(IPartBase* part, ISAXContentHandler* handler, ISAXErrorHandler* errors, PartParse* parse);

// Parses what PreparePartParse opened: the reader's result.
HRESULT RunPartParse(PartParse& parse);

// A content handler that takes every event and does nothing with it, for
// handlers that want only a few.
class CQuietContentHandler : public CPlatformObject<ISAXContentHandler> {
 public:
  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    return S_OK;
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT characters(const WCHAR*, int) override { return S_OK; }
  HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }
};
