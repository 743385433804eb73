#pragma once
// CWatermark: the watermark of one fixed page, as the page flow, the markup
// re-serialiser and the resource cache see it.
//
// Calling order on one page:
//   CreatePageWatermark -> (the flow's first-page test on Params())
//   -> WriteResources (the dictionary writer may call PrepareDictionaryMarkup
//      and GetMarkup from inside it) -> the page is re-serialised:
//      PreparePageMarkup, GetMarkup -> the flow deletes the watermark.
// Everything runs on the page's thread; no operation throws.
//
// Markup is prepared by parsing the built text into the watermark's own
// DOM; GetMarkup hands out the DOM's serialisation of the element prepared
// last. So what reaches a part is always well-formed XML, re-serialised from
// a parsed tree, never the built text itself.
//
// Ownership: the job's marks (CPageMarks) own the watermark and hand it to
// every page whose effective settings it was built from, one page after the
// other; so nothing a page changes in it (the part names of WriteResources,
// the prepared element) may be assumed to survive into the next page. What
// pages share in the package (the font and dictionary parts) is shared
// through the job's resource cache, by key.

#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/filters/watermark/composition/markup_namespaces.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"
#include "driver/xps/filter/filters/watermark/dictionary_part_writer.h"
#include "driver/xps/filter/markup/page_markup_source.h"
#include "platform/com/comptr.h"
#include "platform/pipeline/xps_parts.h"
#include "platform/xml/dom.h"

class CResourceCache;
class CWideBuffer;

class CWatermark : public CPageMarkupSource, public CDictionaryMarkupSource {
 public:
  ~CWatermark() override;
  CWatermark(const CWatermark&) = delete;
  CWatermark& operator=(const CWatermark&) = delete;

  // Builds the markup the page receives before its end tag and makes it the
  // prepared element. E_PENDING without a DOM; the builder's failure; E_FAIL
  // when the markup does not parse (the element prepared before stays).
  HRESULT PreparePageMarkup() override = 0;
  // The same for the content of the resource-dictionary part.
  HRESULT PrepareDictionaryMarkup() override = 0;
  // Makes sure the parts the page markup needs exist in the package (written
  // once per key and job through cache) and are attached to page, and
  // remembers their names for the markup. The dictionary is written in
  // namespaces, those of the page (MarkupNamespacesOfPage). E_POINTER for a
  // null argument; otherwise the first failure.
  virtual HRESULT WriteResources(IXpsDocumentConsumer* consumer, IFixedPage* page, CResourceCache* cache,
                                 const MarkupNamespaces& namespaces) = 0;
  // The serialisation of the element prepared last (a new string the caller
  // frees). E_POINTER for a null out; E_PENDING before any successful
  // prepare.
  HRESULT GetMarkup(BSTR* markup) override;

  // The watermark's own copy of its parameters.
  const WatermarkParams& Params() const { return params_; }
  // The dictionary part's name as the resource cache reported it; empty
  // until WriteResources.
  LPCWSTR DictionaryPartUri() const { return dictionaryPartUri_.Text(); }

 protected:
  // Copies params (strings duplicated; the resolution reference shared),
  // chooses the dictionary part's name from dictionaryBaseName and creates
  // the DOM (DOMDocument60, which needs a COM apartment on the calling
  // thread). Throws CXDException: E_INVALIDARG for an empty base name, or
  // the failure of any step.
  CWatermark(const WatermarkParams& params, LPCWSTR dictionaryBaseName);

  // Parses text into the DOM and keeps the serialisation of its document
  // element as the prepared markup. E_PENDING without a DOM; E_OUTOFMEMORY
  // for an empty text (a builder that produced nothing ran out of memory);
  // E_FAIL when the text does not parse, leaving the prepared markup as it
  // was. Never throws.
  HRESULT LoadMarkup(CWideBuffer* text);
  // Makes a serialisation kept from an earlier LoadMarkup the prepared
  // markup again, without building or parsing anything. E_OUTOFMEMORY when
  // the copy fails, leaving the prepared markup as it was.
  HRESULT UsePreparedMarkup(const CSysString& markup);
  const CSysString& PreparedMarkup() const { return prepared_; }

  CDictionaryPartWriter& DictionaryWriter() { return dictionaryWriter_; }
  CSysString& MutableDictionaryPartUri() { return dictionaryPartUri_; }

 private:
  CComPtr<IXMLDOMDocument2> dom_;
  // The serialisation of the element prepared last; empty before any.
  CSysString prepared_;
  WatermarkParams params_;
  CDictionaryPartWriter dictionaryWriter_;
  CSysString dictionaryPartUri_;
};
