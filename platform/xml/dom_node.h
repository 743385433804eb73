#pragma once
// The DOM's node objects: COM objects over one libxml2 node of a CXmlTree.
// A node object holds a reference on its document object and shares the
// tree, so neither goes while the node object lives; the tree never frees a
// node before it goes itself (platform/xml/tree.h), so the libxml2 node stays
// valid for the node object's whole life.

#include <memory>
#include <string>

#include "platform/com/object.h"
#include "platform/xml/dom.h"
#include "platform/xml/tree.h"

namespace xmlsvc {

class CDomDocument;

// What a node object stands for: a libxml2 node (element, attribute, text,
// CDATA, comment, processing instruction, document), or a namespace
// declaration shown as an attribute, with the element it was declared on
// when the object was made (it may have been removed since).
struct NodeRef {
  xmlNodePtr node = nullptr;
  xmlNsPtr declaration = nullptr;
  xmlNodePtr owner = nullptr;
};

// The node object for ref: a new element, attribute or plain node object, or
// the document itself for the document node of its current tree. S_FALSE
// and null for nodes the DOM does not show (the document node of a tree a
// later load replaced, a document type declaration, an attribute's text).
HRESULT WrapNode(CDomDocument* document, const std::shared_ptr<CXmlTree>& tree, const NodeRef& ref,
                 IXMLDOMNode** node);

// Node kinds the DOM shows as children.
bool IsShownChild(const xmlNode* node);

// The text of a VARIANT given as a node value: VT_BSTR, or VT_NULL / VT_EMPTY
// as empty text; UTF-8 and XML-safe. E_INVALIDARG otherwise.
HRESULT TextOfVariant(const VARIANT& value, std::string& text);
// A BSTR's text, UTF-8 and XML-safe; E_INVALIDARG otherwise.
HRESULT TextOfBstr(BSTR value, std::string& text);
// Out values: a new BSTR of UTF-8 text, a VT_BSTR variant of it.
HRESULT ReturnText(const std::string& text, BSTR* out);
HRESULT ReturnVariantText(const std::string& text, VARIANT* out);

// Runs body, turning an exception into the HRESULT an interface returns.
template <typename Body>
HRESULT Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// The node operations shared by every node object.
class CNodeBase {
 public:
  // holdDocument is false only for the document object itself, which must
  // not hold a reference on itself.
  CNodeBase(CDomDocument* document, bool holdDocument, std::shared_ptr<CXmlTree> tree, NodeRef ref);
  virtual ~CNodeBase();
  CNodeBase(const CNodeBase&) = delete;
  CNodeBase& operator=(const CNodeBase&) = delete;

  const std::shared_ptr<CXmlTree>& Tree() const { return tree_; }
  const NodeRef& Ref() const { return ref_; }
  CDomDocument* Document() const { return document_; }
  // The element a declaration object is attached to now, or null.
  xmlNodePtr DeclarationOwner() const;
  // Called when setAttributeNode attaches this declaration object or
  // replaces the namespace it stands for.
  void Rebind(xmlNsPtr declaration, xmlNodePtr owner);

 protected:
  HRESULT NodeName(BSTR* name);
  HRESULT BaseName(BSTR* name);
  HRESULT NamespaceUri(BSTR* uri);
  HRESULT NodeType(DOMNodeType* type);
  HRESULT NodeValue(VARIANT* value);
  HRESULT SetNodeValue(VARIANT value);
  HRESULT Text(BSTR* text);
  HRESULT SetText(BSTR text);
  HRESULT TypedValue(VARIANT* value);
  HRESULT Xml(BSTR* xml);
  HRESULT ParentNode(IXMLDOMNode** parent);
  HRESULT ChildNodes(IXMLDOMNodeList** children);
  HRESULT HasChildNodes(VARIANT_BOOL* hasChildren);
  HRESULT AttributeMap(IXMLDOMNamedNodeMap** attributes);
  HRESULT SelectSingle(BSTR expression, IXMLDOMNode** node);
  HRESULT SelectAll(BSTR expression, IXMLDOMNodeList** nodes);
  HRESULT Append(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild);
  HRESULT Remove(IXMLDOMNode* child, IXMLDOMNode** outOldChild);

  // For the document object when a load replaces its tree.
  void ReplaceTree(std::shared_ptr<CXmlTree> tree, NodeRef ref);

 private:
  HRESULT ChangeValue(const std::string& text);
  HRESULT ChangeDeclaration(const std::string& href);
  HRESULT Select(BSTR expression, std::vector<xmlNodePtr>& nodes);

  CDomDocument* document_;
  bool holdsDocument_;
  std::shared_ptr<CXmlTree> tree_;
  NodeRef ref_;
};

// The IXMLDOMNode part of a node object of interface Interface.
template <typename Interface>
class CNodeObject : public CPlatformObject<Interface>, public CNodeBase {
 public:
  using CNodeBase::CNodeBase;

  HRESULT get_nodeName(BSTR* name) override { return NodeName(name); }
  HRESULT get_baseName(BSTR* name) override { return BaseName(name); }
  HRESULT get_namespaceURI(BSTR* uri) override { return NamespaceUri(uri); }
  HRESULT get_nodeType(DOMNodeType* type) override { return NodeType(type); }
  HRESULT get_nodeValue(VARIANT* value) override { return NodeValue(value); }
  HRESULT put_nodeValue(VARIANT value) override { return SetNodeValue(value); }
  HRESULT get_text(BSTR* text) override { return Text(text); }
  HRESULT put_text(BSTR text) override { return SetText(text); }
  HRESULT get_nodeTypedValue(VARIANT* value) override { return TypedValue(value); }
  HRESULT get_xml(BSTR* xml) override { return Xml(xml); }
  HRESULT get_parentNode(IXMLDOMNode** parent) override { return ParentNode(parent); }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override { return ChildNodes(children); }
  HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) override { return HasChildNodes(hasChildren); }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override { return AttributeMap(attributes); }
  HRESULT selectSingleNode(BSTR expression, IXMLDOMNode** node) override {
    return SelectSingle(expression, node);
  }
  HRESULT selectNodes(BSTR expression, IXMLDOMNodeList** nodes) override {
    return SelectAll(expression, nodes);
  }
  HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    return Append(newChild, outNewChild);
  }
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** outOldChild) override {
    return Remove(child, outOldChild);
  }

 protected:
  bool Answers(REFIID riid) const override {
    return IsEqualGUID(riid, IID_IXMLDOMNode) || CPlatformObject<Interface>::Answers(riid);
  }
};

// The node object of an ordinary node (text, CDATA, comment, processing
// instruction).
using CDomNode = CNodeObject<IXMLDOMNode>;

// Our own node object behind an interface pointer, or null for another
// implementation.
CNodeBase* NodeBaseOf(IUnknown* node);

}  // namespace xmlsvc
