/*
 * Holds the watermark's copy of its parameters, its dictionary writer and a private XML DOM.
 * LoadMarkup parses built text and keeps the serialisation of the root element. UsePreparedMarkup
 * restores a serialisation kept earlier. GetMarkup hands out a fresh copy of whichever of these
 * was set last.
 */
#include "driver/xps/filter/filters/watermark/watermark.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

CWatermark::CWatermark(const WatermarkParams& params, LPCWSTR dictionaryBaseName)
    : dictionaryWriter_(this, dictionaryBaseName) {
  ThrowIfFailed(CopyWatermarkParams(params, &params_));
  // Any failure here, or in the parameter copy above, throws out of construction, so a constructed
  // watermark always has its DOM.
  ThrowIfFailed(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                 reinterpret_cast<void**>(&dom_)));
}

CWatermark::~CWatermark() = default;

HRESULT CWatermark::GetMarkup(BSTR* markup) {
  if (!markup) return E_POINTER;
  *markup = nullptr;
  if (prepared_.IsEmpty()) return E_PENDING;
  *markup = SysAllocStringLen(prepared_.Get(), SysStringLen(prepared_.Get()));
  return *markup ? S_OK : E_OUTOFMEMORY;
}

HRESULT CWatermark::UsePreparedMarkup(const CSysString& markup) {
  // The copy is made before the assignment, so a failed allocation leaves prepared_ unchanged.
  CSysString copy(SysAllocStringLen(markup.Get(), SysStringLen(markup.Get())));
  if (copy.IsEmpty()) return E_OUTOFMEMORY;
  prepared_ = std::move(copy);
  return S_OK;
}

HRESULT CWatermark::LoadMarkup(CWideBuffer* text) {
  if (!dom_) return E_PENDING;
  if (!text || IsEmptyText(text->Get())) return E_OUTOFMEMORY;
  CSysString source(SysAllocString(text->Get()));
  if (source.IsEmpty()) return E_OUTOFMEMORY;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = dom_->loadXML(source.Get(), &loaded);
  if (FAILED(hr)) return hr;
  // A parse error can come back as success with loaded false. Both outcomes end before prepared_
  // is touched.
  if (loaded != VARIANT_TRUE) return E_FAIL;
  CComPtr<IXMLDOMElement> root;
  // get_documentElement can return S_FALSE for a document without a root, so only S_OK with an
  // element goes on.
  if (dom_->get_documentElement(&root) != S_OK || !root) return E_FAIL;
  CSysString serialised;
  hr = root->get_xml(serialised.Out());
  if (FAILED(hr)) return hr;
  if (serialised.IsEmpty()) return E_OUTOFMEMORY;
  prepared_ = std::move(serialised);
  return S_OK;
}
