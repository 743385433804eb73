#include "driver/xps/filter/filters/watermark/watermark.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

CWatermark::CWatermark(const WatermarkParams& params, LPCWSTR dictionaryBaseName)
    : dictionaryWriter_(this, dictionaryBaseName) {
  ThrowIfFailed(CopyWatermarkParams(params, &params_));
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
  if (!text || IsEmptyText(text->Get())) return E_OUTOFMEMORY;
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
