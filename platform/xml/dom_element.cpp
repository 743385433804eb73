/*
 * Implements the element's attribute methods over a libxml2 tree held by CXmlTree. Names arrive as
 * BSTRs, become UTF-8 and are split into prefix and local name. "xmlns" and "xmlns:p" names go to
 * declaration handling (SetDeclaration, AttachDeclaration), which works on namespace objects in
 * the element's nsDef list. All other names go to ordinary attribute handling
 * (SetOrdinaryAttribute, AttachAttribute), which works on xmlAttr nodes in its properties list.
 * FindAttribute looks up either kind by qualified text, and a replaced attribute or declaration is
 * handed back through ReturnDetached as a new node object.
 */
#include "platform/xml/dom_element.h"

#include <libxml/valid.h>

#include <cstring>

#include "platform/xml/utf.h"

namespace xmlsvc {
namespace {

// Namespaces compare by URI only, never by prefix. Two nulls are equal and one null is not, while
// a null href counts as empty text.
bool SameNamespace(const xmlNs* a, const xmlNs* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a->href ? Chars(a->href) : "", b->href ? Chars(b->href) : "") == 0;
}

// Empty for a default declaration or for no namespace at all.
std::string PrefixText(const xmlNs* ns) { return ns && ns->prefix ? Chars(ns->prefix) : ""; }

// A qualified name given to setAttribute and friends, in UTF-8.
HRESULT NameOfBstr(BSTR name, std::string& text) {
  // An empty name fails before validation. xmlValidateQName returns 0 only for a well-formed
  // qualified name, so "p:a" passes while "p:" or "1a" gets E_INVALIDARG.
  if (!Utf8FromUtf16(ViewOf(name), text) || text.empty()) return E_INVALIDARG;
  return xmlValidateQName(XmlChars(text), 0) == 0 ? S_OK : E_INVALIDARG;
}

}  // namespace

// The new text node is made before the old children are freed, so an allocation failure leaves the
// old value in place. Empty text leaves the attribute with no children rather than an empty text
// node.
bool SetAttributeValue(xmlAttrPtr attribute, const std::string& text) {
  xmlNodePtr value = nullptr;
  if (!text.empty()) {
    value = xmlNewDocText(attribute->doc, XmlChars(text));
    if (!value) return false;
  }
  // The document's ID table is keyed by the old value.
  if (attribute->atype == XML_ATTRIBUTE_ID && attribute->doc) xmlRemoveID(attribute->doc, attribute);
  // Freeing the old value is why WrapNode refuses to wrap an attribute's text child: such a
  // wrapper would point at freed memory after the next change.
  xmlFreeNodeList(attribute->children);
  attribute->children = value;
  attribute->last = value;
  // WrapNode tests this parent link to recognise attribute text.
  if (value) value->parent = reinterpret_cast<xmlNodePtr>(attribute);
  return true;
}

bool IsAllowedDeclaration(const std::string& prefix, const std::string& href) {
  // "xml" is bound for good and needs no declaration; "xmlns" is no prefix.
  if (prefix == "xml" || prefix == "xmlns") return false;
  // Neither reserved URI may be bound to any other prefix. Only the default declaration may take
  // an empty URI: ("", "") gives true, ("p", "") gives false.
  if (href == kXmlNamespace || href == kXmlnsNamespace) return false;
  return prefix.empty() || !href.empty();
}

HRESULT CDomElement::getAttribute(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  // The output starts as VT_NULL, so a missing attribute returns S_FALSE with a null value.
  VariantInit(value);
  value->vt = VT_NULL;
  return Guarded([&] {
    std::string text;
    if (!Utf8FromUtf16(ViewOf(name), text) || text.empty()) return E_INVALIDARG;
    AttributeItem item;
    // The qualified text also matches declarations, so getAttribute("xmlns:p") returns p's URI.
    if (!Tree()->FindAttribute(Ref().node, text, item)) return S_FALSE;
    return ReturnVariantText(ItemValue(item), value);
  });
}

HRESULT CDomElement::setAttribute(BSTR name, VARIANT value) {
  return Guarded([&] {
    std::string qualified;
    std::string text;
    HRESULT hr = NameOfBstr(name, qualified);
    if (SUCCEEDED(hr)) hr = TextOfVariant(value, text);
    if (FAILED(hr)) return hr;
    std::string prefix;
    std::string local;
    SplitQualifiedName(qualified, prefix, local);
    // Plain "xmlns" declares the default namespace, and "xmlns:p" declares p. Every other name,
    // prefixed or not, is an ordinary attribute.
    if (qualified == "xmlns") return SetDeclaration(std::string(), text);
    if (prefix == "xmlns") return SetDeclaration(local, text);
    return SetOrdinaryAttribute(qualified, text);
  });
}

HRESULT CDomElement::SetDeclaration(const std::string& prefix, const std::string& href) {
  if (!IsAllowedDeclaration(prefix, href)) return E_INVALIDARG;
  CXmlTree& tree = *Tree();
  xmlNodePtr element = Ref().node;
  AttributeItem existing;
  // The default declaration is looked up as "xmlns" and a prefixed one as "xmlns:p".
  const bool found = tree.FindAttribute(element, prefix.empty() ? "xmlns" : "xmlns:" + prefix, existing);
  // The conflict test runs before the unchanged-value shortcut below. It is given the existing
  // declaration, or null when there is none.
  if (tree.PrefixConflicts(element, prefix, XmlChars(href), {nullptr, existing.declaration})) {
    return E_INVALIDARG;
  }
  // The same URI again makes no new namespace object.
  if (found && ItemValue(existing) == href) return S_OK;
  // Nodes named with the old declaration keep its namespace object, so a
  // changed URI gets a new one.
  xmlNsPtr ns = tree.NewHeldNamespace(XmlChars(href), prefix.empty() ? nullptr : XmlChars(prefix));
  if (!ns) return E_OUTOFMEMORY;
  if (found) {
    tree.ReplaceDeclaration(element, existing.declaration, ns);
  } else {
    tree.AddDeclaration(element, ns);
  }
  return S_OK;
}

// A prefixed name must resolve from this element. An unprefixed name gets no namespace, because
// the default namespace never applies to attributes.
HRESULT CDomElement::SetOrdinaryAttribute(const std::string& name, const std::string& text) {
  CXmlTree& tree = *Tree();
  xmlNodePtr element = Ref().node;
  std::string prefix;
  std::string local;
  SplitQualifiedName(name, prefix, local);
  xmlNsPtr ns = nullptr;
  if (!prefix.empty()) {
    ns = tree.ResolvePrefix(element, prefix);
    if (!ns) return E_INVALIDARG;
  }
  AttributeItem existing;
  // An exact match on the qualified name only changes the value.
  if (tree.FindAttribute(element, name, existing)) {
    return SetAttributeValue(existing.attribute, text) ? S_OK : E_OUTOFMEMORY;
  }
  // The same attribute under another prefix of the namespace: one element
  // cannot carry it twice, so it takes the new name.
  for (xmlAttrPtr attribute = element->properties; ns && attribute; attribute = attribute->next) {
    if (!attribute->ns || !SameNamespace(attribute->ns, ns) || local != Chars(attribute->name)) continue;
    tree.RenameAttribute(element, attribute, ns);
    return SetAttributeValue(attribute, text) ? S_OK : E_OUTOFMEMORY;
  }
  // The attribute is passed to AdoptOrphan before its value is set. A failing SetAttributeValue
  // therefore leaves it with the tree, not attached to the element.
  xmlAttrPtr attribute = xmlNewDocProp(tree.Doc(), XmlChars(local), nullptr);
  if (!attribute) return E_OUTOFMEMORY;
  tree.AdoptOrphan(reinterpret_cast<xmlNodePtr>(attribute));
  attribute->ns = ns;
  if (!SetAttributeValue(attribute, text)) return E_OUTOFMEMORY;
  tree.AddAttribute(element, attribute);
  return S_OK;
}

HRESULT CDomElement::removeAttribute(BSTR name) {
  return Guarded([&] {
    std::string text;
    if (!Utf8FromUtf16(ViewOf(name), text) || text.empty()) return E_INVALIDARG;
    CXmlTree& tree = *Tree();
    AttributeItem item;
    if (!tree.FindAttribute(Ref().node, text, item)) return S_FALSE;
    // Declarations live in nsDef rather than properties, so they need their own removal path.
    if (item.declaration) {
      tree.RemoveDeclaration(Ref().node, item.declaration);
    } else {
      tree.RemoveAttribute(Ref().node, item.attribute);
    }
    return S_OK;
  });
}

HRESULT CDomElement::setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** outOld) {
  if (outOld) *outOld = nullptr;
  return Guarded([&] {
    CNodeBase* base = attribute ? NodeBaseOf(attribute) : nullptr;
    // Only wrappers over this same tree are accepted. Objects from another document, or from a
    // tree that a load has since replaced, get E_INVALIDARG.
    if (!base || base->Tree() != Tree()) return E_INVALIDARG;
    if (base->Ref().declaration) return AttachDeclaration(*base, outOld);
    return AttachAttribute(*base, outOld);
  });
}

HRESULT CDomElement::AttachDeclaration(CNodeBase& attribute, IXMLDOMAttribute** outOld) {
  CXmlTree& tree = *Tree();
  xmlNodePtr element = Ref().node;
  xmlNsPtr ns = attribute.Ref().declaration;
  // A declaration that is not held belongs to an element already.
  if (!tree.IsHeld(ns)) return E_INVALIDARG;
  const std::string prefix = PrefixText(ns);
  const std::string href = ns->href ? Chars(ns->href) : "";
  if (!IsAllowedDeclaration(prefix, href)) return E_INVALIDARG;
  AttributeItem existing;
  const bool found = tree.FindAttribute(element, DeclarationName(ns), existing);
  // The conflict test runs with the declaration already on this element for the prefix, if there
  // is one.
  if (tree.PrefixConflicts(element, prefix, ns->href, {nullptr, existing.declaration})) return E_INVALIDARG;
  if (found) {
    tree.ReplaceDeclaration(element, existing.declaration, ns);
  } else {
    tree.AddDeclaration(element, ns);
  }
  // The attribute object now names this element as owner, so DeclarationOwner and Select find it
  // there.
  attribute.Rebind(ns, element);
  return found ? ReturnDetached({nullptr, existing.declaration, element}, outOld) : S_OK;
}

HRESULT CDomElement::AttachAttribute(CNodeBase& attribute, IXMLDOMAttribute** outOld) {
  CXmlTree& tree = *Tree();
  xmlNodePtr element = Ref().node;
  xmlNodePtr node = attribute.Ref().node;
  // Only an unattached attribute node can be added. An attribute still on some element has a
  // parent and is refused.
  if (!node || node->type != XML_ATTRIBUTE_NODE || node->parent) return E_INVALIDARG;
  auto* added = reinterpret_cast<xmlAttrPtr>(node);
  xmlAttrPtr existing = nullptr;
  // A match is the same namespace URI plus local name, whatever the prefix. If several match, the
  // last one wins.
  for (xmlAttrPtr candidate = element->properties; candidate; candidate = candidate->next) {
    if (SameNamespace(candidate->ns, added->ns) && std::strcmp(Chars(candidate->name), Chars(added->name)) == 0) {
      existing = candidate;
    }
  }
  // Unnamespaced attributes declare nothing, so they skip the conflict test.
  if (added->ns && tree.PrefixConflicts(element, PrefixText(added->ns), added->ns->href, {existing, nullptr})) {
    return E_INVALIDARG;
  }
  if (!existing) {
    tree.AddAttribute(element, added);
    return S_OK;
  }
  tree.ReplaceAttribute(element, existing, added);
  return ReturnDetached({reinterpret_cast<xmlNodePtr>(existing), nullptr, nullptr}, outOld);
}

HRESULT CDomElement::ReturnDetached(const NodeRef& ref, IXMLDOMAttribute** out) {
  if (!out) return S_OK;
  IXMLDOMNode* node = nullptr;
  const HRESULT hr = WrapNode(Document(), Tree(), ref, &node);
  // An S_FALSE from WrapNode becomes E_FAIL, because the caller asked for an object and would
  // otherwise get a null one with success.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  const HRESULT query = node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(out));
  // The wrapper's own reference is dropped whether or not the query succeeds.
  node->Release();
  return query;
}

}  // namespace xmlsvc
