/*
 * Implements the name helpers and the bookkeeping of CXmlTree over one libxml2 document. Detached
 * nodes are kept in orphans_ and unlinked namespaces in heldNamespaces_, and the destructor frees
 * both. Each mutator keeps three things in step: libxml2's linked lists, these ownership sets, and
 * the per-element name order in order_. Attributes merges an element's nsDef and properties lists
 * and, when order_ has an entry for it, sorts them into that recorded order. ResolvePrefix and
 * PrefixConflicts answer which namespace a prefix means, counting namespaces that nodes carry
 * without any declaration.
 */
#include "platform/xml/tree.h"

#include <algorithm>
#include <cstring>

namespace xmlsvc {

// A null or empty prefix gives the bare local name.
std::string QualifiedName(const xmlChar* prefix, const xmlChar* local) {
  std::string name;
  if (prefix && *prefix) {
    name = Chars(prefix);
    name += ':';
  }
  if (local) name += Chars(local);
  return name;
}

// An empty or null prefix names the default declaration, "xmlns".
std::string DeclarationName(const xmlNs* declaration) {
  std::string name = "xmlns";
  if (declaration->prefix && *declaration->prefix) {
    name += ':';
    name += Chars(declaration->prefix);
  }
  return name;
}

// An attribute with no namespace, or one whose namespace has no prefix, gets its bare name.
std::string ItemName(const AttributeItem& item) {
  if (item.declaration) return DeclarationName(item.declaration);
  const xmlAttr* attribute = item.attribute;
  return QualifiedName(attribute->ns ? attribute->ns->prefix : nullptr, attribute->name);
}

// A declaration with a null URI reads as the empty string.
std::string ItemValue(const AttributeItem& item) {
  if (item.declaration) return item.declaration->href ? Chars(item.declaration->href) : "";
  return NodeContent(reinterpret_cast<const xmlNode*>(item.attribute));
}

// Only the first colon splits the name: "a:b:c" gives prefix "a" and local "b:c".
void SplitQualifiedName(const std::string& name, std::string& prefix, std::string& local) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    local = name;
  } else {
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
  }
}

// A null prefix and an empty one both count as "no prefix".
bool PrefixEquals(const xmlNs* ns, const std::string& prefix) {
  const bool hasPrefix = ns->prefix && *ns->prefix;
  if (!hasPrefix) return prefix.empty();
  return prefix == Chars(ns->prefix);
}

// XmlText frees libxml2's copy, and a null result becomes the empty string.
std::string NodeContent(const xmlNode* node) {
  const XmlText content(xmlNodeGetContent(node));
  return content ? std::string(Chars(content.get())) : std::string();
}

namespace {

// A null URI compares equal to "", so a missing URI and an empty one match.
bool HrefEquals(const xmlNs* ns, const xmlChar* href) {
  const char* a = ns->href ? Chars(ns->href) : "";
  const char* b = href ? Chars(href) : "";
  return std::strcmp(a, b) == 0;
}

}  // namespace

CXmlTree::CXmlTree(xmlDocPtr doc, std::unordered_map<const xmlNode*, std::vector<std::string>> order)
    : doc_(doc), order_(std::move(order)) {}

CXmlTree::~CXmlTree() {
  // The evaluation context refers to the document: it goes first.
  xpath_.reset();
  // Orphans first: freeing a node consults its document (dictionary, IDs).
  for (xmlNodePtr orphan : orphans_) {
    // Attributes are xmlAttr structures reached through xmlNodePtr casts, so they need
    // xmlFreeProp.
    if (orphan->type == XML_ATTRIBUTE_NODE) {
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(orphan));
    } else {
      xmlFreeNode(orphan);
    }
  }
  // Orphans are unlinked, so xmlFreeDoc cannot reach them and the loop above must free them.
  xmlFreeDoc(doc_);
  // Nodes never free the namespace they point at, so these go last.
  for (xmlNsPtr ns : heldNamespaces_) xmlFreeNs(ns);
}

void CXmlTree::AdoptOrphan(xmlNodePtr node) { orphans_.insert(node); }

void CXmlTree::ReleaseOrphan(xmlNodePtr node) { orphans_.erase(node); }

xmlNsPtr CXmlTree::NewHeldNamespace(const xmlChar* href, const xmlChar* prefix) {
  // With no element, xmlNewNs only allocates.
  xmlNsPtr ns = xmlNewNs(nullptr, href, prefix);
  if (ns) {
    // If the set insertion throws, ns is freed so that it does not leak. A null ns is returned
    // without being recorded.
    try {
      heldNamespaces_.insert(ns);
    } catch (...) {
      xmlFreeNs(ns);
      throw;
    }
  }
  return ns;
}

// Declarations come first, then attributes. When an order is recorded, each item ranks by its
// position in the recorded names, and a name not found ranks as names.size(). Example: natural
// [xmlns:a, x, y] with recorded [x, xmlns:a] gives ranks 1, 0, 2, so the result is x, xmlns:a, y.
// The stable sort keeps unrecorded items in their natural order after the recorded ones.
std::vector<AttributeItem> CXmlTree::Attributes(xmlNodePtr element) const {
  std::vector<AttributeItem> items;
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) items.push_back({nullptr, ns});
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    items.push_back({attribute, nullptr});
  }
  const auto recorded = order_.find(element);
  if (recorded == order_.end()) return items;
  const std::vector<std::string>& names = recorded->second;
  auto rank = [&names](const AttributeItem& item) {
    const auto at = std::find(names.begin(), names.end(), ItemName(item));
    return static_cast<std::size_t>(at - names.begin());
  };
  std::stable_sort(items.begin(), items.end(),
                   [&rank](const AttributeItem& a, const AttributeItem& b) { return rank(a) < rank(b); });
  return items;
}

bool CXmlTree::FindAttribute(xmlNodePtr element, const std::string& name, AttributeItem& found) const {
  // "xmlns" searches for the default declaration and "xmlns:p" for prefix p. The first match wins.
  if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
    const std::string prefix = name.size() > 5 ? name.substr(6) : std::string();
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
      if (PrefixEquals(ns, prefix)) {
        found = {nullptr, ns};
        return true;
      }
    }
    return false;
  }
  // Ordinary attributes match by their qualified name under their current prefix.
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (ItemName({attribute, nullptr}) == name) {
      found = {attribute, nullptr};
      return true;
    }
  }
  return false;
}

// Without an entry, Attributes returns the natural order, and that order is snapshotted here.
// References into an unordered_map stay valid across rehashing.
std::vector<std::string>& CXmlTree::MaterialiseOrder(xmlNodePtr element) {
  auto recorded = order_.find(element);
  if (recorded != order_.end()) return recorded->second;
  std::vector<std::string> names;
  for (const AttributeItem& item : Attributes(element)) names.push_back(ItemName(item));
  return order_.emplace(element, std::move(names)).first->second;
}

// Every entry equal to name is removed. An element with no recorded order needs nothing.
void CXmlTree::ForgetName(xmlNodePtr element, const std::string& name) {
  const auto recorded = order_.find(element);
  if (recorded == order_.end()) return;
  std::vector<std::string>& names = recorded->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void CXmlTree::AddDeclaration(xmlNodePtr element, xmlNsPtr declaration) {
  // A new declaration goes after every attribute present; the natural order
  // (declarations first) says otherwise once the element has attributes.
  const std::string name = DeclarationName(declaration);
  // With no attributes and no recorded order, the natural order already puts the new declaration
  // last.
  if (element->properties || order_.count(element)) MaterialiseOrder(element).push_back(name);
  // The element's nsDef list owns the namespace from now on, so it leaves the held set.
  heldNamespaces_.erase(declaration);
  // Cleared so that the appended declaration ends the chain.
  declaration->next = nullptr;
  xmlNsPtr* link = &element->nsDef;
  while (*link) link = &(*link)->next;
  *link = declaration;
}

void CXmlTree::RemoveDeclaration(xmlNodePtr element, xmlNsPtr declaration) {
  // Walking the link pointers unlinks the head and inner entries the same way. A declaration not
  // found changes nothing.
  for (xmlNsPtr* link = &element->nsDef; *link; link = &(*link)->next) {
    if (*link != declaration) continue;
    // Held rather than freed, because nodes may still point at this namespace.
    heldNamespaces_.insert(declaration);
    *link = declaration->next;
    declaration->next = nullptr;
    ForgetName(element, DeclarationName(declaration));
    return;
  }
}

// The two namespaces swap ownership between the held set and nsDef, and the replacement takes
// old's place in the chain. The recorded order is left as it is, so the same name keeps the same
// place.
void CXmlTree::ReplaceDeclaration(xmlNodePtr element, xmlNsPtr old, xmlNsPtr replacement) {
  for (xmlNsPtr* link = &element->nsDef; *link; link = &(*link)->next) {
    if (*link != old) continue;
    heldNamespaces_.erase(replacement);
    heldNamespaces_.insert(old);
    replacement->next = old->next;
    old->next = nullptr;
    *link = replacement;
    return;
  }
}

void CXmlTree::AddAttribute(xmlNodePtr element, xmlAttrPtr attribute) {
  const auto recorded = order_.find(element);
  // Without a recorded order, the natural order already lists properties after declarations.
  if (recorded != order_.end()) recorded->second.push_back(ItemName({attribute, nullptr}));
  // The element owns the attribute once it is linked.
  ReleaseOrphan(reinterpret_cast<xmlNodePtr>(attribute));
  attribute->parent = element;
  attribute->next = nullptr;
  attribute->prev = nullptr;
  if (!element->properties) {
    element->properties = attribute;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = attribute;
  attribute->prev = last;
}

// The attribute is unlinked from the doubly linked properties list. When it has no prev, it was
// the head.
void CXmlTree::RemoveAttribute(xmlNodePtr element, xmlAttrPtr attribute) {
  ForgetName(element, ItemName({attribute, nullptr}));
  if (attribute->prev) {
    attribute->prev->next = attribute->next;
  } else {
    element->properties = attribute->next;
  }
  if (attribute->next) attribute->next->prev = attribute->prev;
  attribute->parent = nullptr;
  attribute->next = nullptr;
  attribute->prev = nullptr;
  AdoptOrphan(reinterpret_cast<xmlNodePtr>(attribute));
}

// The old name is read before relinking. Renaming its entry in place gives the replacement old's
// rank: order [x, xmlns:a, y] with y replaced by p:z becomes [x, xmlns:a, p:z].
void CXmlTree::ReplaceAttribute(xmlNodePtr element, xmlAttrPtr old, xmlAttrPtr replacement) {
  const std::string oldName = ItemName({old, nullptr});
  ReleaseOrphan(reinterpret_cast<xmlNodePtr>(replacement));
  replacement->parent = element;
  replacement->prev = old->prev;
  replacement->next = old->next;
  if (old->prev) {
    old->prev->next = replacement;
  } else {
    element->properties = replacement;
  }
  if (old->next) old->next->prev = replacement;
  old->parent = nullptr;
  old->prev = nullptr;
  old->next = nullptr;
  AdoptOrphan(reinterpret_cast<xmlNodePtr>(old));
  const auto recorded = order_.find(element);
  if (recorded == order_.end()) return;
  std::replace(recorded->second.begin(), recorded->second.end(), oldName,
               ItemName({replacement, nullptr}));
}

// The old name must be read before ns changes, because ItemName takes the prefix from
// attribute->ns.
void CXmlTree::RenameAttribute(xmlNodePtr element, xmlAttrPtr attribute, xmlNsPtr ns) {
  const std::string oldName = ItemName({attribute, nullptr});
  attribute->ns = ns;
  const auto recorded = order_.find(element);
  if (recorded == order_.end()) return;
  std::replace(recorded->second.begin(), recorded->second.end(), oldName,
               ItemName({attribute, nullptr}));
}

// The child is linked as given, not unlinked first, so it must already be detached.
void CXmlTree::AppendChild(xmlNodePtr parent, xmlNodePtr child) {
  ReleaseOrphan(child);
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

void CXmlTree::RemoveChild(xmlNodePtr child) {
  // xmlUnlinkNode detaches the node from its parent and siblings. After that, only orphans_ keeps
  // it reachable for freeing.
  xmlUnlinkNode(child);
  AdoptOrphan(child);
}

// Each pass removes the current first child, until children becomes null.
void CXmlTree::RemoveAllChildren(xmlNodePtr node) {
  while (node->children) RemoveChild(node->children);
}

xmlNsPtr CXmlTree::ResolvePrefix(xmlNodePtr element, const std::string& prefix) const {
  // The walk stops at the document node, whose type is not XML_ELEMENT_NODE. At each level it
  // checks declarations, then the element's own namespace, then its attributes' namespaces. An
  // empty prefix asks for the default namespace.
  for (xmlNodePtr node = element; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
      if (PrefixEquals(ns, prefix)) return ns;
    }
    if (node->ns && PrefixEquals(node->ns, prefix)) return node->ns;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
      if (attribute->ns && PrefixEquals(attribute->ns, prefix)) return attribute->ns;
    }
  }
  return prefix == "xml" ? XmlNamespace() : nullptr;
}

xmlNsPtr CXmlTree::XmlNamespace() const {
  // libxml2 makes the document's "xml" namespace on first request.
  return xmlSearchNs(doc_, reinterpret_cast<xmlNodePtr>(doc_), reinterpret_cast<const xmlChar*>("xml"));
}

// Only the element itself is checked, not its ancestors. The ignore item is skipped so that the
// item being replaced does not conflict with itself.
bool CXmlTree::PrefixConflicts(xmlNodePtr element, const std::string& prefix, const xmlChar* href,
                               const AttributeItem& ignore) const {
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
    if (ns != ignore.declaration && PrefixEquals(ns, prefix) && !HrefEquals(ns, href)) return true;
  }
  if (element->ns) {
    if (PrefixEquals(element->ns, prefix) && !HrefEquals(element->ns, href)) return true;
  } else if (prefix.empty() && href && *href) {
    // An element in no namespace cannot carry a non-empty default declaration.
    return true;
  }
  // An attribute without a namespace binds no prefix.
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (attribute == ignore.attribute || !attribute->ns) continue;
    if (PrefixEquals(attribute->ns, prefix) && !HrefEquals(attribute->ns, href)) return true;
  }
  return false;
}

}  // namespace xmlsvc
