#include "driver/xps/filter/filters/watermark/watermark.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/sys_string.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

CWatermark::CWatermark() {
  ThrowIfFailed(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                 reinterpret_cast<void**>(&dom_)));
}

CWatermark::~CWatermark() = default;

HRESULT CWatermark::GetMarkup(BSTR* markup) {
  if (!markup) return E_POINTER;
  *markup = nullptr;
  if (!root_) return E_PENDING;
  return root_->get_xml(markup);
}

HRESULT CWatermark::LoadMarkup(CWideBuffer* text) {
  if (!dom_) return E_PENDING;
  if (!text || !text->Get() || text->Get()[0] == 0) return E_OUTOFMEMORY;
  CSysString source(SysAllocString(text->Get()));
  if (source.IsEmpty()) return E_OUTOFMEMORY;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = dom_->loadXML(source.Get(), &loaded);
  if (FAILED(hr)) return hr;
  if (loaded != VARIANT_TRUE) return E_FAIL;
  CComPtr<IXMLDOMElement> root;
  if (dom_->get_documentElement(&root) != S_OK || !root) return E_FAIL;
  root_ = root;
  return S_OK;
}
