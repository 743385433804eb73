#pragma once
// CPageMarkupSource: what the page re-serialiser (CPageMarkupHandler) asks of
// the mark it puts into a page. The markup layer knows marks only through
// this interface; the watermark of filters/ implements it.
//
// Called on the page's thread when the handler meets the end tag of the page
// element: PreparePageMarkup, then, when that succeeded, GetMarkup. Neither
// throws; the handler does not own the source, which must outlive it.

#include "platform/com/bstr.h"

class CPageMarkupSource {
 public:
  // Builds the markup the page receives before its end tag.
  virtual HRESULT PreparePageMarkup() = 0;
  // The markup prepared last, as a new string the caller frees. E_POINTER for
  // a null out; E_PENDING before any successful prepare.
  virtual HRESULT GetMarkup(BSTR* markup) = 0;

 protected:
  CPageMarkupSource() = default;
  CPageMarkupSource(const CPageMarkupSource&) = default;
  CPageMarkupSource& operator=(const CPageMarkupSource&) = default;
  ~CPageMarkupSource() = default;
};
