#include "driver/xps/filter/printticket/dom_values.h"

#include "driver/xps/filter/common/xd_exception.h"

namespace {

// Takes the string out of a text variant; empty text and no value give null.
HRESULT TakeText(CVariantValue& value, CSysString* text) {
  const VARTYPE type = value.Get().vt;
  if (type == VT_EMPTY || type == VT_NULL) return S_OK;
  if (type != VT_BSTR) return E_FAIL;
  CSysString taken(value.DetachString());
  if (!taken.IsEmpty()) *text = std::move(taken);
  return S_OK;
}

// The text of one of the node's variant properties (get reads it).
HRESULT ReadVariantText(IXMLDOMNode* node, HRESULT (IXMLDOMNode::*get)(VARIANT*), CSysString* text) {
  if (!node || !text) return E_POINTER;
  text->Reset();
  CVariantValue value;
  const HRESULT hr = (node->*get)(value.Out());
  if (FAILED(hr)) return hr;
  return TakeText(value, text);
}

}  // namespace

CSysString MakeSysString(LPCWSTR text) {
  CSysString made(SysAllocString(text ? text : u""));
  if (!made.Get()) ThrowHResult(E_OUTOFMEMORY);
  return made;
}

VARIANT BorrowedStringVariant(BSTR text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text;
  return value;
}

HRESULT ReadTypedText(IXMLDOMNode* node, CSysString* text) {
  return ReadVariantText(node, &IXMLDOMNode::get_nodeTypedValue, text);
}

HRESULT ReadNodeValue(IXMLDOMNode* node, CSysString* value) {
  return ReadVariantText(node, &IXMLDOMNode::get_nodeValue, value);
}
