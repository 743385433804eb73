#pragma once
// The document object of DOMDocument60: a node object for the document
// node of its current tree, the loader, the selection settings and the
// source of its IStream view (platform/xml/dom_stream.h).

#include <memory>
#include <string>

#include "platform/xml/dom_node.h"
#include "platform/xml/parser.h"
#include "platform/xml/xpath.h"

namespace xmlsvc {

class CDomDocument final : public CNodeObject<IXMLDOMDocument2> {
 public:
  // Starts with an empty tree; throws std::bad_alloc.
  CDomDocument();

  HRESULT QueryInterface(REFIID riid, void** object) override;

  HRESULT get_documentElement(IXMLDOMElement** root) override;
  HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
  HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) override;
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* isSuccessful) override;
  HRESULT get_parseError(IXMLDOMParseError** error) override;
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) override;
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) override;
  HRESULT setProperty(BSTR name, VARIANT value) override;
  HRESULT getProperty(BSTR name, VARIANT* value) override;

  const SelectionBindings& Bindings() const { return bindings_; }
  // The serialised document, UTF-8.
  std::string SerializedText() const;

 protected:
  bool Answers(REFIID riid) const override;

 private:
  HRESULT CreateElement(const std::string& name, const std::string& uri, IXMLDOMNode** node);
  HRESULT CreateAttribute(const std::string& name, const std::string& uri, IXMLDOMNode** node);
  HRESULT CreateText(IXMLDOMNode** node);
  // Ends a load: adopts the tree on success, records the outcome.
  HRESULT FinishLoad(const CTreeParser& parser, std::shared_ptr<CXmlTree> tree, VARIANT_BOOL* isSuccessful);

  bool preserveWhiteSpace_ = false;
  ParseFailure lastLoad_;
  SelectionBindings bindings_;
  std::u16string selectionNamespaces_;
};

}  // namespace xmlsvc
