#pragma once
// Element and attribute operations of the merge, by qualified name, with the
// text as system strings. None throws.

#include "driver/xps/filter/common/sys_string.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

// The node as an element (E_NOINTERFACE for any other node), with a
// reference for the caller.
HRESULT AsElement(IXMLDOMNode* node, IXMLDOMElement** element);

// getAttribute: S_OK with the text (null when empty), S_FALSE and null when
// the element has no attribute of that name.
HRESULT ReadAttribute(IXMLDOMElement* element, LPCWSTR name, CSysString* value);
// setAttribute with a text value (an empty text sets an empty value).
HRESULT WriteAttribute(IXMLDOMElement* element, LPCWSTR name, LPCWSTR value);
// removeAttribute; S_FALSE when there was none.
HRESULT DeleteAttribute(IXMLDOMElement* element, LPCWSTR name);

// Whether a qualified attribute name is a namespace declaration: "xmlns" or
// "xmlns:" followed by a prefix.
bool IsNamespaceDeclaration(LPCWSTR name);
// Whether it declares a prefix: "xmlns:" followed by one.
bool IsPrefixDeclaration(LPCWSTR name);

// The attribute at index of an attribute map: its qualified name, local name
// and text.
struct AttributeText {
  CSysString name;
  CSysString localName;
  CSysString text;
};
HRESULT ReadAttributeAt(IXMLDOMNamedNodeMap* attributes, LONG index, AttributeText* attribute);
