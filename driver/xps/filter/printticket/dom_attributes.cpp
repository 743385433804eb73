/*
 * Wraps the element and attribute calls the merge makes so that each returns only an HRESULT.
 * Names and texts become system strings through MakeSysString, whose out-of-memory CXDException is
 * caught and returned as its HRESULT. ReadAttributeAt supplies ForEachAttribute with each
 * attribute's names and text.
 */
#include "driver/xps/filter/printticket/dom_attributes.h"

#include <string_view>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_values.h"

namespace {

constexpr std::u16string_view kDeclarationHead = u"xmlns:";

}  // namespace

bool IsNamespaceDeclaration(LPCWSTR name) { return WideEquals(name, u"xmlns") || IsPrefixDeclaration(name); }

bool IsPrefixDeclaration(LPCWSTR name) {
  // A null name reads as empty, so it is never a declaration.
  const std::u16string_view text = name ? name : u"";
  // Strictly longer: "xmlns:" alone declares no prefix, while "xmlns:a" does.
  return text.size() > kDeclarationHead.size() && text.starts_with(kDeclarationHead);
}

HRESULT AsElement(IXMLDOMNode* node, IXMLDOMElement** element) {
  // The out pointer is cleared before the node is checked, so a caller always gets null on
  // failure.
  if (!element) return E_POINTER;
  *element = nullptr;
  if (!node) return E_POINTER;
  return node->QueryInterface(IidOf<IXMLDOMElement>(), reinterpret_cast<void**>(element));
}

HRESULT ReadAttribute(IXMLDOMElement* element, LPCWSTR name, CSysString* value) {
  if (!element || !value) return E_POINTER;
  value->Reset();
  try {
    CSysString attributeName = MakeSysString(name);
    CVariantValue read;
    const HRESULT hr = element->getAttribute(attributeName.Get(), read.Out());
    // S_FALSE for a missing attribute passes through with value already reset.
    if (hr != S_OK) return hr;
    CSysString text(read.DetachString());
    // Empty text leaves value null, like a missing attribute.
    if (!text.IsEmpty()) *value = std::move(text);
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT WriteAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value) {
  if (!element) return E_POINTER;
  try {
    CSysString attributeName = MakeSysString(name);
    CSysString text = MakeSysString(value);
    return element->setAttribute(attributeName.Get(), BorrowedStringVariant(text.Get()));
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT DeleteAttribute(IXMLDOMElement* element, LPCWSTR name) {
  if (!element) return E_POINTER;
  try {
    CSysString attributeName = MakeSysString(name);
    return element->removeAttribute(attributeName.Get());
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT ReadAttributeAt(IXMLDOMNamedNodeMap* attributes, LONG index, AttributeText* attribute) {
  if (!attributes || !attribute) return E_POINTER;
  CComPtr<IXMLDOMNode> node;
  HRESULT hr = attributes->get_item(index, &node);
  // S_FALSE from get_item leaves no node, so it becomes E_FAIL.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  hr = node->get_nodeName(attribute->name.Out());
  if (SUCCEEDED(hr)) hr = node->get_baseName(attribute->localName.Out());
  if (SUCCEEDED(hr)) hr = node->get_text(attribute->text.Out());
  // Any success of the getters collapses to S_OK.
  return FAILED(hr) ? hr : S_OK;
}
