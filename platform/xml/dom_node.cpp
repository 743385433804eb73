/*
 * Holds the node behaviour shared by every wrapper class, plus helpers that move text between
 * BSTR/VARIANT and UTF-8. A NodeRef names either a libxml2 node or a namespace declaration with
 * its owner element. KindOf sorts it into a Kind, and that Kind decides each method's answer for
 * name, value, type, children and markup. WrapNode turns refs into node objects: it picks the
 * wrapper class, answers with the document object for the current tree's document node, and
 * returns S_FALSE for nodes it will not wrap. CNodeBase keeps the document, the shared tree and
 * the ref, and makes its changes through CXmlTree methods.
 */
#include "platform/xml/dom_node.h"

#include <new>

#include "platform/xml/dom_document.h"
#include "platform/xml/dom_element.h"
#include "platform/xml/dom_lists.h"
#include "platform/xml/serializer.h"
#include "platform/xml/utf.h"

namespace xmlsvc {
namespace {

// Declaration stays separate from Attribute, although NodeType reports both as NODE_ATTRIBUTE.
enum class Kind { Document, Element, Attribute, Declaration, Text, CData, Comment, Instruction, Other };

Kind KindOf(const NodeRef& ref) {
  // This test comes first because declaration refs carry a null node.
  if (ref.declaration) return Kind::Declaration;
  switch (ref.node->type) {
    case XML_DOCUMENT_NODE: return Kind::Document;
    case XML_ELEMENT_NODE: return Kind::Element;
    case XML_ATTRIBUTE_NODE: return Kind::Attribute;
    case XML_TEXT_NODE: return Kind::Text;
    case XML_CDATA_SECTION_NODE: return Kind::CData;
    case XML_COMMENT_NODE: return Kind::Comment;
    case XML_PI_NODE: return Kind::Instruction;
    default: return Kind::Other;
  }
}

bool HoldsChildren(Kind kind) { return kind == Kind::Element || kind == Kind::Document; }

template <typename Object>
HRESULT NewNodeObject(CDomDocument* document, const std::shared_ptr<CXmlTree>& tree, const NodeRef& ref,
                      IXMLDOMNode** node) {
  // The true argument makes the new object hold a reference on the document.
  Object* object = new (std::nothrow) Object(document, true, tree, ref);
  if (!object) return E_OUTOFMEMORY;
  *node = object;
  return S_OK;
}

std::string NameOf(const NodeRef& ref) {
  switch (KindOf(ref)) {
    case Kind::Declaration: return DeclarationName(ref.declaration);
    case Kind::Element:
    case Kind::Attribute: return QualifiedName(ref.node->ns ? ref.node->ns->prefix : nullptr, ref.node->name);
    case Kind::Text: return "#text";
    case Kind::CData: return "#cdata-section";
    case Kind::Comment: return "#comment";
    case Kind::Instruction: return Chars(ref.node->name);
    case Kind::Document: return "#document";
    // Node types outside the list get an empty name.
    case Kind::Other: break;
  }
  return std::string();
}

std::string ValueOf(const NodeRef& ref) {
  // A declaration's value is its URI, and a null href reads as empty text.
  if (ref.declaration) return ref.declaration->href ? Chars(ref.declaration->href) : "";
  return NodeContent(ref.node);
}

// Text that a comment or an instruction can carry and still parse back.
bool FitsNode(Kind kind, const std::string& text) {
  // Comment text may not contain "--" or end in "-", since it must parse back before the closing
  // "-->". "a-b" passes; "a--b" and "ab-" fail. Instruction text may not contain "?>", which would
  // end the instruction early.
  if (kind == Kind::Comment) return text.find("--") == std::string::npos && (text.empty() || text.back() != '-');
  if (kind == Kind::Instruction) return text.find("?>") == std::string::npos;
  return true;
}

}  // namespace

// Only these children take part in the DOM. Attributes, DTDs and other libxml2 node types are left
// out of lists, counts and appends.
bool IsShownChild(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return true;
    default: return false;
  }
}

HRESULT TextOfBstr(BSTR value, std::string& text) {
  return XmlUtf8FromUtf16(ViewOf(value), text) ? S_OK : E_INVALIDARG;
}

HRESULT TextOfVariant(const VARIANT& value, std::string& text) {
  switch (value.vt) {
    // Only strings, VT_NULL and VT_EMPTY are accepted, and the last two mean empty text. Numbers
    // and other variants get E_INVALIDARG.
    case VT_BSTR: return TextOfBstr(value.bstrVal, text);
    case VT_NULL:
    case VT_EMPTY: text.clear(); return S_OK;
    default: return E_INVALIDARG;
  }
}

HRESULT ReturnText(const std::string& text, BSTR* out) {
  *out = AllocBstrFromUtf8(text);
  // A null result from the allocation is reported as out of memory.
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnVariantText(const std::string& text, VARIANT* out) {
  BSTR copy = nullptr;
  const HRESULT hr = ReturnText(text, &copy);
  if (FAILED(hr)) return hr;
  // The variant is written only on success. Callers have already set it up with VariantInit.
  out->vt = VT_BSTR;
  out->bstrVal = copy;
  return S_OK;
}

HRESULT WrapNode(CDomDocument* document, const std::shared_ptr<CXmlTree>& tree, const NodeRef& ref,
                 IXMLDOMNode** node) {
  *node = nullptr;
  switch (KindOf(ref)) {
    case Kind::Declaration:
    case Kind::Attribute: return NewNodeObject<CDomAttribute>(document, tree, ref, node);
    case Kind::Element: return NewNodeObject<CDomElement>(document, tree, ref, node);
    case Kind::Document:
      // After a load the old tree's document node is no longer the document.
      if (document->Tree() != tree) return S_FALSE;
      return document->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node));
    case Kind::Text:
    case Kind::CData:
    case Kind::Comment:
    case Kind::Instruction:
      // An attribute's text belongs to its value, which is replaced (freed)
      // whenever the value changes.
      if (ref.node->parent && ref.node->parent->type == XML_ATTRIBUTE_NODE) return S_FALSE;
      return NewNodeObject<CDomNode>(document, tree, ref, node);
    case Kind::Other: break;
  }
  // Kind::Other has no wrapper, so the caller gets S_FALSE and a null node.
  return S_FALSE;
}

// Interface pointers that do not come from this code's node classes yield null. Callers then
// refuse them with E_INVALIDARG.
CNodeBase* NodeBaseOf(IUnknown* node) { return dynamic_cast<CNodeBase*>(node); }

CNodeBase::CNodeBase(CDomDocument* document, bool holdDocument, std::shared_ptr<CXmlTree> tree, NodeRef ref)
    : document_(document), holdsDocument_(holdDocument), tree_(std::move(tree)), ref_(ref) {
  // holdDocument decides whether this object keeps the document alive. The destructor releases
  // only a reference taken here.
  if (holdsDocument_) document_->AddRef();
}

CNodeBase::~CNodeBase() {
  if (holdsDocument_) document_->Release();
}

xmlNodePtr CNodeBase::DeclarationOwner() const {
  if (!ref_.declaration || !ref_.owner) return nullptr;
  // The declaration counts as owned only while it is still in the owner's nsDef list. Once it has
  // been replaced or removed there, this returns null even though ref_.owner is still set.
  for (xmlNsPtr ns = ref_.owner->nsDef; ns; ns = ns->next) {
    if (ns == ref_.declaration) return ref_.owner;
  }
  return nullptr;
}

void CNodeBase::Rebind(xmlNsPtr declaration, xmlNodePtr owner) {
  ref_.declaration = declaration;
  ref_.owner = owner;
}

void CNodeBase::ReplaceTree(std::shared_ptr<CXmlTree> tree, NodeRef ref) {
  tree_ = std::move(tree);
  ref_ = ref;
}

HRESULT CNodeBase::NodeName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return Guarded([&] { return ReturnText(NameOf(ref_), name); });
}

HRESULT CNodeBase::BaseName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return Guarded([&] {
    switch (KindOf(ref_)) {
      case Kind::Declaration: {
        const xmlChar* prefix = ref_.declaration->prefix;
        // The default declaration's base name is "xmlns"; for "xmlns:p" it is "p".
        return ReturnText(prefix && *prefix ? Chars(prefix) : "xmlns", name);
      }
      case Kind::Element:
      case Kind::Attribute:
      case Kind::Instruction: return ReturnText(Chars(ref_.node->name), name);
      default: return ReturnText(std::string(), name);
    }
  });
}

HRESULT CNodeBase::NamespaceUri(BSTR* uri) {
  if (!uri) return E_POINTER;
  *uri = nullptr;
  return Guarded([&] {
    switch (KindOf(ref_)) {
      // Declarations always report the xmlns namespace URI, not the URI they declare.
      case Kind::Declaration: return ReturnText(kXmlnsNamespace, uri);
      case Kind::Element:
      case Kind::Attribute: {
        const xmlNs* ns = ref_.node->ns;
        return ReturnText(ns && ns->href ? Chars(ns->href) : "", uri);
      }
      default: return ReturnText(std::string(), uri);
    }
  });
}

HRESULT CNodeBase::NodeType(DOMNodeType* type) {
  if (!type) return E_POINTER;
  switch (KindOf(ref_)) {
    case Kind::Document: *type = NODE_DOCUMENT; break;
    case Kind::Element: *type = NODE_ELEMENT; break;
    case Kind::Attribute:
    case Kind::Declaration: *type = NODE_ATTRIBUTE; break;
    case Kind::Text: *type = NODE_TEXT; break;
    case Kind::CData: *type = NODE_CDATA_SECTION; break;
    case Kind::Comment: *type = NODE_COMMENT; break;
    case Kind::Instruction: *type = NODE_PROCESSING_INSTRUCTION; break;
    case Kind::Other: *type = NODE_INVALID; break;
  }
  return S_OK;
}

HRESULT CNodeBase::NodeValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  // Elements and the document have a null value, with S_OK.
  if (HoldsChildren(KindOf(ref_))) {
    value->vt = VT_NULL;
    return S_OK;
  }
  return Guarded([&] { return ReturnVariantText(ValueOf(ref_), value); });
}

HRESULT CNodeBase::SetNodeValue(VARIANT value) {
  return Guarded([&] {
    std::string text;
    const HRESULT hr = TextOfVariant(value, text);
    if (FAILED(hr)) return hr;
    return ChangeValue(text);
  });
}

HRESULT CNodeBase::ChangeValue(const std::string& text) {
  const Kind kind = KindOf(ref_);
  switch (kind) {
    case Kind::Document:
    case Kind::Element:
    // Element and document values cannot be set. SetText changes element content instead.
    case Kind::Other: return E_FAIL;
    case Kind::Declaration: return ChangeDeclaration(text);
    case Kind::Attribute:
      return SetAttributeValue(reinterpret_cast<xmlAttrPtr>(ref_.node), text) ? S_OK : E_OUTOFMEMORY;
    default:
      if (!FitsNode(kind, text)) return E_INVALIDARG;
      // Text, CDATA, comment and instruction content is replaced by the literal text.
      xmlNodeSetContent(ref_.node, XmlChars(text));
      return S_OK;
  }
}

// A declaration's namespace is shared by the nodes named with it, which keep
// their namespace: the declaration gets a new namespace object instead.
HRESULT CNodeBase::ChangeDeclaration(const std::string& href) {
  xmlNsPtr current = ref_.declaration;
  const std::string prefix = current->prefix ? Chars(current->prefix) : "";
  if (!IsAllowedDeclaration(prefix, href)) return E_INVALIDARG;
  // Setting the same URI again changes nothing.
  if (href == (current->href ? Chars(current->href) : "")) return S_OK;
  xmlNodePtr owner = DeclarationOwner();
  // A detached declaration has no siblings to clash with, so only an attached one is tested.
  if (owner && tree_->PrefixConflicts(owner, prefix, XmlChars(href), {nullptr, current})) return E_INVALIDARG;
  xmlNsPtr replacement = tree_->NewHeldNamespace(XmlChars(href), current->prefix);
  if (!replacement) return E_OUTOFMEMORY;
  if (owner) tree_->ReplaceDeclaration(owner, current, replacement);
  // A detached declaration keeps its recorded owner and just points this object at the new
  // namespace.
  Rebind(replacement, owner ? owner : ref_.owner);
  return S_OK;
}

HRESULT CNodeBase::Text(BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return Guarded([&] { return ReturnText(ValueOf(ref_), text); });
}

HRESULT CNodeBase::SetText(BSTR text) {
  return Guarded([&] {
    std::string content;
    HRESULT hr = TextOfBstr(text, content);
    if (FAILED(hr)) return hr;
    const Kind kind = KindOf(ref_);
    if (kind == Kind::Document) return E_FAIL;
    // Non-elements go to ChangeValue, so SetText on an attribute sets its value.
    if (kind != Kind::Element) return ChangeValue(content);
    xmlNodePtr textNode = nullptr;
    if (!content.empty()) {
      textNode = xmlNewDocText(tree_->Doc(), XmlChars(content));
      if (!textNode) return E_OUTOFMEMORY;
      // The text node is made and adopted before the old children go, so running out of memory
      // leaves the element unchanged. Empty text leaves the element with no children at all.
      tree_->AdoptOrphan(textNode);
    }
    tree_->RemoveAllChildren(ref_.node);
    if (textNode) tree_->AppendChild(ref_.node, textNode);
    return S_OK;
  });
}

HRESULT CNodeBase::TypedValue(VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  // Unlike NodeValue, elements and documents give their text content here, and no typing is
  // applied.
  return Guarded([&] { return ReturnVariantText(ValueOf(ref_), value); });
}

HRESULT CNodeBase::Xml(BSTR* xml) {
  if (!xml) return E_POINTER;
  *xml = nullptr;
  return Guarded([&] {
    switch (KindOf(ref_)) {
      case Kind::Document: return ReturnText(SerializeDocument(*tree_), xml);
      case Kind::Declaration: return ReturnText(SerializeAttribute({nullptr, ref_.declaration}), xml);
      case Kind::Attribute:
        return ReturnText(SerializeAttribute({reinterpret_cast<xmlAttrPtr>(ref_.node), nullptr}), xml);
      default: return ReturnText(SerializeNode(*tree_, ref_.node), xml);
    }
  });
}

HRESULT CNodeBase::ParentNode(IXMLDOMNode** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  const Kind kind = KindOf(ref_);
  // Attributes and declarations have no DOM parent. The root element's parent is the document
  // node, which WrapNode answers only for the current tree.
  if (kind == Kind::Attribute || kind == Kind::Declaration || !ref_.node->parent) return S_FALSE;
  return WrapNode(document_, tree_, {ref_.node->parent, nullptr, nullptr}, parent);
}

HRESULT CNodeBase::ChildNodes(IXMLDOMNodeList** children) {
  if (!children) return E_POINTER;
  *children = nullptr;
  if (HoldsChildren(KindOf(ref_))) return CreateChildList(document_, tree_, ref_.node, children);
  // Nodes that cannot hold children get an empty list rather than null.
  return CreateFixedList(document_, tree_, {}, children);
}

HRESULT CNodeBase::HasChildNodes(VARIANT_BOOL* hasChildren) {
  if (!hasChildren) return E_POINTER;
  *hasChildren = VARIANT_FALSE;
  // S_FALSE also covers an element whose only children are of kinds IsShownChild rejects.
  if (!HoldsChildren(KindOf(ref_))) return S_FALSE;
  for (const xmlNode* child = ref_.node->children; child; child = child->next) {
    if (IsShownChild(child)) {
      *hasChildren = VARIANT_TRUE;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CNodeBase::AttributeMap(IXMLDOMNamedNodeMap** attributes) {
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  if (KindOf(ref_) != Kind::Element) return S_FALSE;
  return CreateAttributeMap(document_, tree_, ref_.node, attributes);
}

HRESULT CNodeBase::Select(BSTR expression, std::vector<xmlNodePtr>& nodes) {
  std::string text;
  if (!Utf8FromUtf16(ViewOf(expression), text)) return E_INVALIDARG;
  // A declaration is searched from its owner element. A detached one has no context and gets
  // E_FAIL.
  xmlNodePtr context = ref_.declaration ? DeclarationOwner() : ref_.node;
  if (!context) return E_FAIL;
  return SelectNodes(*tree_, context, text, document_->Bindings(), nodes);
}

HRESULT CNodeBase::SelectSingle(BSTR expression, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  return Guarded([&] {
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = Select(expression, nodes);
    if (FAILED(hr)) return hr;
    for (xmlNodePtr match : nodes) {
      hr = WrapNode(document_, tree_, {match, nullptr, nullptr}, node);
      // Matches WrapNode declines, such as an old tree's document node, are skipped, so the result
      // is the first match that wraps.
      if (hr != S_FALSE) return hr;
    }
    return S_FALSE;
  });
}

HRESULT CNodeBase::SelectAll(BSTR expression, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  return Guarded([&] {
    std::vector<xmlNodePtr> nodes;
    const HRESULT hr = Select(expression, nodes);
    if (FAILED(hr)) return hr;
    std::vector<NodeRef> refs;
    refs.reserve(nodes.size());
    for (xmlNodePtr match : nodes) refs.push_back({match, nullptr, nullptr});
    // The list may hold refs that WrapNode declines. item can then return S_FALSE for an index
    // that is in range.
    return CreateFixedList(document_, tree_, std::move(refs), list);
  });
}

HRESULT CNodeBase::Append(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) {
  if (outNewChild) *outNewChild = nullptr;
  return Guarded([&] {
    const Kind kind = KindOf(ref_);
    CNodeBase* child = newChild ? NodeBaseOf(newChild) : nullptr;
    if (!HoldsChildren(kind) || !child || child->Tree() != tree_) return E_INVALIDARG;
    xmlNodePtr node = child->Ref().node;
    // Declarations and hidden node types such as attribute nodes cannot become children.
    if (!node || child->Ref().declaration || !IsShownChild(node)) return E_INVALIDARG;
    // Appending the node to itself or into its own subtree would make a cycle. Example: appending
    // an element's parent to that element is refused.
    for (xmlNodePtr ancestor = ref_.node; ancestor; ancestor = ancestor->parent) {
      if (ancestor == node) return E_INVALIDARG;
    }
    if (kind == Kind::Document) {
      // The document takes no text children and only one root element. Appending the existing root
      // moves it to the end.
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) return E_INVALIDARG;
      const xmlNode* root = xmlDocGetRootElement(tree_->Doc());
      if (node->type == XML_ELEMENT_NODE && root && root != node) return E_FAIL;
    }
    // A node already in the tree is unlinked first, so appending moves it rather than copying it.
    if (node->parent) tree_->RemoveChild(node);
    tree_->AppendChild(ref_.node, node);
    if (outNewChild) return newChild->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(outNewChild));
    return S_OK;
  });
}

HRESULT CNodeBase::Remove(IXMLDOMNode* child, IXMLDOMNode** outOldChild) {
  if (outOldChild) *outOldChild = nullptr;
  return Guarded([&] {
    CNodeBase* base = child ? NodeBaseOf(child) : nullptr;
    if (!HoldsChildren(KindOf(ref_)) || !base || base->Tree() != tree_) return E_INVALIDARG;
    xmlNodePtr node = base->Ref().node;
    // Only a direct shown child of this node can be removed.
    if (!node || base->Ref().declaration || !IsShownChild(node) || node->parent != ref_.node) {
      return E_INVALIDARG;
    }
    tree_->RemoveChild(node);
    if (outOldChild) return child->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(outOldChild));
    return S_OK;
  });
}

}  // namespace xmlsvc
