#pragma once
// CWatermark: the watermark of one fixed page, as the page flow, the markup
// re-serialiser and the resource cache see it.
//
// The page flow creates it for a page whose ticket asks for a watermark,
// calls WriteResources before the page is rewritten, lets the re-serialiser
// call PreparePageMarkup and GetMarkup at the end tag of FixedPage, and
// deletes it when the page is done. Its dictionary part writer calls
// PrepareDictionaryMarkup and GetMarkup while the resource cache writes the
// dictionary part. Everything runs on the page's thread; no operation
// throws.
//
// Markup is prepared by parsing the built text into the watermark's own
// DOM; GetMarkup hands out the DOM's serialisation of the element prepared
// last. So what reaches a part is always well-formed XML, re-serialised from
// a parsed tree, never the built text itself.

#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

class CWideBuffer;

class CWatermark {
 public:
  virtual ~CWatermark();
  CWatermark(const CWatermark&) = delete;
  CWatermark& operator=(const CWatermark&) = delete;

  // Builds the markup the page receives before its end tag and makes it the
  // prepared element. E_PENDING without a DOM; the builder's failure; E_FAIL
  // when the markup does not parse (the element prepared before stays).
  virtual HRESULT PreparePageMarkup() = 0;
  // The same for the resource-dictionary part's content.
  virtual HRESULT PrepareDictionaryMarkup() = 0;
  // GetMarkup: the serialisation of the element prepared last (a new string
  // the caller frees). E_POINTER for a null out; E_PENDING before any
  // successful prepare.
  virtual HRESULT GetMarkup(BSTR* markup);

 protected:
  // Creates the DOM (DOMDocument60, which needs a COM apartment on the
  // calling thread). Throws CXDException with the creation's failure.
  CWatermark();

  // Parses text into the DOM and keeps its document element as the prepared
  // element. E_PENDING without a DOM; E_OUTOFMEMORY for an empty text (a
  // builder that produced nothing ran out of memory); E_FAIL when the text
  // does not parse, leaving the prepared element as it was. Never throws.
  HRESULT LoadMarkup(CWideBuffer* text);

 private:
  CComPtr<IXMLDOMDocument2> dom_;
  CComPtr<IXMLDOMElement> root_;
};
