#pragma once
// Element and attribute node objects.

#include "platform/xml/dom_node.h"

namespace xmlsvc {

class CDomElement final : public CNodeObject<IXMLDOMElement> {
 public:
  using CNodeObject::CNodeObject;

  HRESULT get_tagName(BSTR* name) override { return NodeName(name); }
  HRESULT getAttribute(BSTR name, VARIANT* value) override;
  HRESULT setAttribute(BSTR name, VARIANT value) override;
  HRESULT removeAttribute(BSTR name) override;
  HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** outOld) override;

 private:
  HRESULT SetDeclaration(const std::string& prefix, const std::string& href);
  HRESULT SetOrdinaryAttribute(const std::string& name, const std::string& text);
  HRESULT AttachDeclaration(CNodeBase& attribute, IXMLDOMAttribute** outOld);
  HRESULT AttachAttribute(CNodeBase& attribute, IXMLDOMAttribute** outOld);
  HRESULT ReturnDetached(const NodeRef& ref, IXMLDOMAttribute** out);
};

class CDomAttribute final : public CNodeObject<IXMLDOMAttribute> {
 public:
  using CNodeObject::CNodeObject;

  HRESULT get_name(BSTR* name) override { return NodeName(name); }
  HRESULT get_value(VARIANT* value) override { return NodeValue(value); }
  HRESULT put_value(VARIANT value) override { return SetNodeValue(value); }
};

// Sets an attribute's value as one text child (no entity parsing: the text
// is the value itself). False when memory runs out.
bool SetAttributeValue(xmlAttrPtr attribute, const std::string& text);

// Whether prefix may be declared as href: the reserved prefixes keep their
// namespaces, and a prefixed declaration needs a non-empty URI.
bool IsAllowedDeclaration(const std::string& prefix, const std::string& href);

}  // namespace xmlsvc
