#pragma once
// One parsed (or built) libxml2 document and everything the DOM hands out
// of it. The DOM's node objects point straight at libxml2 nodes, so the tree
// never frees a node or a namespace while it lives:
// - a node removed from the tree becomes an orphan, still owned here;
// - a namespace declaration removed from an element is retired, still owned
//   here, because nodes keep pointing at it (their namespace does not change
//   when a declaration goes);
// - namespaces given to detached nodes by createNode are held here too.
// Everything is freed together when the last node object and the document
// have let go of the tree.
//
// libxml2 keeps an element's namespace declarations (nsDef) apart from its
// attributes (properties); the DOM shows them as one ordered list. The order
// is the natural one (declarations first) unless the source interleaved
// them or declarations were added later; then the tree records it.

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xmlsvc {

// One entry of an element's attribute list: an ordinary attribute or a
// namespace declaration.
struct AttributeItem {
  xmlAttrPtr attribute = nullptr;
  xmlNsPtr declaration = nullptr;
};

// A string libxml2 allocated and the caller must free with xmlFree.
struct XmlFreer {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFreer>;

// libxml2 keeps names as unsigned char; the DOM works in std::string.
inline const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
inline const xmlChar* XmlChars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

// "prefix:local" or "local".
std::string QualifiedName(const xmlChar* prefix, const xmlChar* local);
// "xmlns:prefix" or "xmlns".
std::string DeclarationName(const xmlNs* declaration);
std::string ItemName(const AttributeItem& item);
// The value of an item: an attribute's text, a declaration's URI.
std::string ItemValue(const AttributeItem& item);
// Splits "p:local" at its first colon; no colon gives an empty prefix.
void SplitQualifiedName(const std::string& name, std::string& prefix, std::string& local);
// True when the prefix of a namespace equals prefix (empty: no prefix).
bool PrefixEquals(const xmlNs* ns, const std::string& prefix);
// The text content of a node (for an element: every text descendant); an
// attribute's value. Empty when memory runs out.
std::string NodeContent(const xmlNode* node);
// The namespaces of the reserved prefixes "xmlns" and "xml".
inline constexpr const char* kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
inline constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The XPath evaluation state of one tree (xpath.cpp).
class CXPathEvaluator;
struct XPathEvaluatorFreer {
  void operator()(CXPathEvaluator* evaluator) const;
};
using XPathEvaluatorSlot = std::unique_ptr<CXPathEvaluator, XPathEvaluatorFreer>;

class CXmlTree {
 public:
  // Takes ownership of doc. The order map lists elements whose source
  // interleaved declarations with attributes (qualified names in order).
  CXmlTree(xmlDocPtr doc, std::unordered_map<const xmlNode*, std::vector<std::string>> order);
  ~CXmlTree();
  CXmlTree(const CXmlTree&) = delete;
  CXmlTree& operator=(const CXmlTree&) = delete;

  xmlDocPtr Doc() const { return doc_; }
  // Where SelectNodes keeps its evaluation context between queries on this
  // tree; empty until the first query.
  XPathEvaluatorSlot& XPathEvaluator() const { return xpath_; }

  // Ownership of detached subtrees (elements, text, attributes).
  void AdoptOrphan(xmlNodePtr node);
  void ReleaseOrphan(xmlNodePtr node);
  bool IsOrphan(xmlNodePtr node) const { return orphans_.count(node) != 0; }

  // The namespace of the "xml" prefix, owned by the document.
  xmlNsPtr XmlNamespace() const;
  // A namespace that belongs to no element's declarations; null when memory
  // runs out.
  xmlNsPtr NewHeldNamespace(const xmlChar* href, const xmlChar* prefix);
  bool IsHeld(xmlNsPtr ns) const { return heldNamespaces_.count(ns) != 0; }

  // The attribute list of an element in document order.
  std::vector<AttributeItem> Attributes(xmlNodePtr element) const;
  // Finds an item by qualified name; false when absent.
  bool FindAttribute(xmlNodePtr element, const std::string& name, AttributeItem& found) const;

  // Declarations. AddDeclaration links a held namespace (from
  // NewHeldNamespace) as the element's last declaration, in the place of
  // the attribute list's end; RemoveDeclaration unlinks one and holds it.
  void AddDeclaration(xmlNodePtr element, xmlNsPtr declaration);
  void RemoveDeclaration(xmlNodePtr element, xmlNsPtr declaration);
  // A held namespace takes the place of a declaration of the same name,
  // which is held from then on.
  void ReplaceDeclaration(xmlNodePtr element, xmlNsPtr old, xmlNsPtr replacement);
  // Ordinary attributes: a detached attribute (an orphan) becomes the
  // element's last; removal makes it an orphan again.
  void AddAttribute(xmlNodePtr element, xmlAttrPtr attribute);
  void RemoveAttribute(xmlNodePtr element, xmlAttrPtr attribute);
  // A detached attribute takes the place of one of the element's, which
  // becomes an orphan.
  void ReplaceAttribute(xmlNodePtr element, xmlAttrPtr old, xmlAttrPtr replacement);
  // An attribute keeps its place but takes a new namespace (and so perhaps
  // a new qualified name).
  void RenameAttribute(xmlNodePtr element, xmlAttrPtr attribute, xmlNsPtr ns);

  // Children: link a detached node (an orphan) as the last child, or unlink
  // a child into an orphan. Adjacent text nodes are never merged, so node
  // objects stay valid.
  void AppendChild(xmlNodePtr parent, xmlNodePtr child);
  void RemoveChild(xmlNodePtr child);
  // Detaches every child of node into orphans.
  void RemoveAllChildren(xmlNodePtr node);

  // The namespace a prefix means at element: its own declarations, the
  // namespace of its name and of its attributes, then the same on each
  // ancestor ("xml" is always bound). Null when the prefix is bound nowhere.
  xmlNsPtr ResolvePrefix(xmlNodePtr element, const std::string& prefix) const;
  // True when the element's own declarations, name or attributes bind
  // prefix to a namespace other than href (ignoring the given items).
  bool PrefixConflicts(xmlNodePtr element, const std::string& prefix, const xmlChar* href,
                       const AttributeItem& ignore) const;

 private:
  // The recorded order of an element, created from the natural order when
  // the next change would break it.
  std::vector<std::string>& MaterialiseOrder(xmlNodePtr element);
  void ForgetName(xmlNodePtr element, const std::string& name);

  xmlDocPtr doc_;
  std::unordered_map<const xmlNode*, std::vector<std::string>> order_;
  std::unordered_set<xmlNodePtr> orphans_;
  std::unordered_set<xmlNsPtr> heldNamespaces_;
  mutable XPathEvaluatorSlot xpath_;
};

}  // namespace xmlsvc
