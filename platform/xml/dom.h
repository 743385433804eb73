#pragma once
// The XML document object model with XPath selection (the DOMDocument60
// class of platform/xml/classes.h). Print tickets and the watermark's own
// markup live in it.
//
// Common rules of every operation below:
// - Out pointers are checked first: null gives E_POINTER. An out interface or
//   string is set to null before anything else, so it is never left
//   uninitialised, and on success it carries one reference (a string: a new
//   copy) that the caller releases (frees).
// - S_FALSE means the call succeeded but what was asked for is absent (no
//   such node, attribute or item); the out value is then null (VT_NULL for a
//   VARIANT).
// - A node object keeps its document alive. Node objects are handed out
//   fresh at each call: compare nodes by what they hold, not by pointer.
// - Namespace declarations (xmlns="..." and xmlns:p="...") are attributes of
//   the element that carries them, in document order among the ordinary
//   attributes. They are read, added and removed like other attributes.
//   Removing one never changes the namespace of a node: a node keeps the
//   namespace it was created or parsed in, and serialisation declares it
//   again where it is still used.
// - Text crosses the interface as UTF-16 (BSTR). Text that XML cannot carry
//   (unpaired surrogates, control characters other than tab, line feed and
//   carriage return) is refused with E_INVALIDARG.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;

// Any node of a document: the document itself, an element, an attribute
// (a namespace declaration included), text, a comment or a processing
// instruction.
class IXMLDOMNode : public IUnknown {
 public:
  // Qualified name: "psf:Feature", "xmlns:psk", "#text", "#document",
  // "#comment", or the target of a processing instruction.
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  // Local name, without prefix ("Feature"; "psk" for xmlns:psk, "xmlns" for
  // a default declaration).
  virtual HRESULT get_baseName(BSTR* name) = 0;
  // Namespace URI of the node's name; an empty string for no namespace.
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // VT_BSTR for attributes, text, comments and processing instructions;
  // VT_NULL (and S_OK) for elements and the document, which have no value.
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  // value must be VT_BSTR (VT_NULL and VT_EMPTY count as empty text);
  // E_FAIL on an element or the document; E_INVALIDARG for text a comment
  // or processing instruction cannot hold ("--", "?>"), and for a
  // declaration's URI that the element's own names contradict.
  virtual HRESULT put_nodeValue(VARIANT value) = 0;
  // The concatenated text of every text descendant in document order; an
  // attribute's value; the content of a text, comment or instruction.
  virtual HRESULT get_text(BSTR* text) = 0;
  // Replaces the node's children with one text node holding text (an
  // attribute: its value). Nodes that were children become detached.
  virtual HRESULT put_text(BSTR text) = 0;
  // The typed value: every node here is untyped, so VT_BSTR of get_text.
  virtual HRESULT get_nodeTypedValue(VARIANT* value) = 0;
  // Serialised XML of the node and its subtree. The document's starts with
  // the XML declaration. Prefixes a node uses without a declaration in
  // scope are declared where they are used, so the text parses back to the
  // same names.
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // S_FALSE and null for the document, a detached node and an attribute
  // (an attribute is not a child of its element).
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // A live list: it reflects later additions and removals.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // VARIANT_TRUE and S_OK when the node has children; VARIANT_FALSE and
  // S_FALSE when it has none (attributes never have any).
  virtual HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) = 0;
  // Elements only: a live map of the attributes, declarations included, in
  // document order. S_FALSE and null for other node types.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // XPath 1.0 with this node as the context node and the document's
  // "SelectionNamespaces" bindings. First match in document order; S_FALSE
  // and null when nothing matches; E_FAIL for an expression that does not
  // compile, uses an unbound prefix or does not yield nodes.
  virtual HRESULT selectSingleNode(BSTR expression, IXMLDOMNode** node) = 0;
  // Every match in document order, as a list that does not change later.
  // An empty list (S_OK) when nothing matches.
  virtual HRESULT selectNodes(BSTR expression, IXMLDOMNodeList** nodes) = 0;
  // Appends newChild (an element, text, comment or instruction of the same
  // document, detached or moved from where it was) as the last child of an
  // element or the document. E_INVALIDARG when this node cannot hold
  // children, for an attribute, a node of another document (or of content
  // a later load replaced), the node itself or one of its ancestors, and
  // for text under the document; E_FAIL for a second document element.
  // outNewChild may be null; otherwise it receives newChild.
  virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
  // Detaches child, which stays usable (it may be appended again).
  // E_INVALIDARG when child is not a child of this node. outOldChild may be
  // null; otherwise it receives child.
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** outOldChild) = 0;
};

class IXMLDOMAttribute;

class IXMLDOMElement : public IXMLDOMNode {
 public:
  virtual HRESULT get_tagName(BSTR* name) = 0;
  // By qualified name ("name", "xsi:type", "xmlns:psk"). VT_BSTR when
  // present; S_FALSE and VT_NULL when absent.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  // value must be VT_BSTR. Sets the attribute of that qualified name:
  // - "xmlns" or "xmlns:p" adds or changes a namespace declaration; the
  //   prefix then resolves to the new URI for names set afterwards, while
  //   existing nodes keep their namespaces. E_INVALIDARG when the element's
  //   own name or attributes use the prefix with another namespace.
  // - "p:local" resolves p among the declarations in scope (and the prefixes
  //   this element and its ancestors already use), so the attribute is in
  //   that namespace; E_INVALIDARG when p is bound nowhere.
  // An existing attribute of the same name keeps its place in the order;
  // a new one is appended after the others.
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  // S_FALSE when there is no attribute of that qualified name.
  virtual HRESULT removeAttribute(BSTR name) = 0;
  // Attaches a detached attribute made by createNode. An attribute of the
  // same name is replaced (keeping its place) and handed to outOld, which
  // may be null; otherwise outOld is null and the result S_OK.
  // E_INVALIDARG for an attribute that belongs to an element already or to
  // another document, or whose prefix this element binds to another
  // namespace.
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** outOld) = 0;
};

class IXMLDOMAttribute : public IXMLDOMNode {
 public:
  // Same as get_nodeName / get_nodeValue / put_nodeValue.
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(VARIANT* value) = 0;
  virtual HRESULT put_value(VARIANT value) = 0;
};

// An ordered list of nodes with a cursor for nextNode. Lists from
// childNodes are live; lists from selectNodes are fixed.
class IXMLDOMNodeList : public IUnknown {
 public:
  virtual HRESULT get_length(LONG* length) = 0;
  // S_FALSE and null for an index outside 0..length-1.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  // The node at the cursor, then the cursor moves on; S_FALSE and null past
  // the end. The cursor starts at 0.
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  // Moves the cursor back to 0.
  virtual HRESULT reset() = 0;
};

// An element's attributes, declarations included, in document order. Live.
class IXMLDOMNamedNodeMap : public IUnknown {
 public:
  // By qualified name; S_FALSE and null when absent.
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
};

// What went wrong in the last load or loadXML of a document.
class IXMLDOMParseError : public IUnknown {
 public:
  // 0 after a successful load. XML_E_PARSE (platform/xml/errors.h) for a
  // document that is not well-formed or not allowed; the stream's failure
  // code when the source could not be read.
  virtual HRESULT get_errorCode(LONG* code) = 0;
  // A sentence saying what and where ("... at line 3, column 7"); empty
  // after success.
  virtual HRESULT get_reason(BSTR* reason) = 0;
  // Where the parser stopped, from 1; 0 when no position applies.
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* column) = 0;
};

// The document object also answers IStream (platform/com/stream.h): reading
// it gives the document's serialised XML (get_xml) as UTF-8 without a
// byte-order mark. The text is taken afresh whenever reading starts at
// position 0, so seeking back to the start sees later changes. The stream is
// read-only: Write and SetSize give STG_E_INVALIDFUNCTION.
class IXMLDOMDocument : public IXMLDOMNode {
 public:
  // S_FALSE and null while the document has no element.
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
  // type: VT_I2, VT_I4, VT_INT, VT_UI4 or VT_UINT holding NODE_ELEMENT,
  // NODE_ATTRIBUTE or NODE_TEXT (others: E_INVALIDARG). name is the
  // qualified name (the text of a text node is set afterwards); namespaceURI
  // may be null or empty for no namespace. A prefixed name needs a namespace
  // URI, except the declarations "xmlns" and "xmlns:p" and the prefix "xml".
  // The new node is detached, owned by this document.
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
  // source: VT_UNKNOWN holding an object that answers ISequentialStream
  // (an IStream does); it is read until its end. On success the document's
  // content is replaced, *isSuccessful is VARIANT_TRUE and the result S_OK.
  // A document that does not parse gives S_FALSE and VARIANT_FALSE; a
  // stream that fails to read gives its failure and VARIANT_FALSE. Either
  // way the previous content stays and parseError tells why.
  // E_INVALIDARG for another source type.
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) = 0;
  // The same from text.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* isSuccessful) = 0;
  // The outcome of the last load or loadXML.
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  // False by default: text nodes made only of white space are dropped when
  // parsing (except under xml:space="preserve"). Applies to later loads.
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
};

class IXMLDOMDocument2 : public IXMLDOMDocument {
 public:
  // "SelectionLanguage": VT_BSTR "XPath" (the only language).
  // "SelectionNamespaces": VT_BSTR of space-separated bindings
  //   xmlns:p='uri' (or "uri"); replaces the earlier bindings, empty clears.
  // E_INVALIDARG for another name, a value that is not VT_BSTR, or a text
  // that is not such a list; E_FAIL for another language.
  virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
  // The current value of one of the two properties above, as VT_BSTR.
  virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
};

inline constexpr IID IID_IXMLDOMNode = {0x6d8c15dd, 0x6d87, 0x43fc, {0xa9, 0x04, 0x95, 0x77, 0xab, 0x44, 0x0c, 0x91}};
inline constexpr IID IID_IXMLDOMElement = {0xe532f95c, 0x31c0, 0x46e9, {0xa7, 0x2f, 0xc0, 0x01, 0x80, 0x81, 0x94, 0x95}};
inline constexpr IID IID_IXMLDOMAttribute = {0x643e3fbd, 0x8403, 0x4d19, {0x94, 0x89, 0xad, 0x05, 0xaa, 0xd2, 0x41, 0x25}};
inline constexpr IID IID_IXMLDOMNodeList = {0x807f7679, 0x54eb, 0x4a87, {0xaa, 0x17, 0x26, 0x94, 0x27, 0x10, 0xaf, 0xcb}};
inline constexpr IID IID_IXMLDOMNamedNodeMap = {0x06b1a551, 0x03a2, 0x48e3, {0xba, 0x21, 0xdd, 0x5a, 0x8a, 0x11, 0x28, 0x2d}};
inline constexpr IID IID_IXMLDOMParseError = {0x4f105f75, 0x0815, 0x46a6, {0xae, 0xc2, 0xbc, 0xe1, 0xed, 0x12, 0xf3, 0x97}};
inline constexpr IID IID_IXMLDOMDocument = {0x5e3f5bb2, 0xc727, 0x4b62, {0x9f, 0xf7, 0x4f, 0xda, 0x53, 0xc9, 0xed, 0x5d}};
inline constexpr IID IID_IXMLDOMDocument2 = {0xb748749f, 0xcf29, 0x4d29, {0xbb, 0x0d, 0x61, 0xb9, 0x19, 0xca, 0xf1, 0xc6}};
XPSWM_DECLARE_IID(IXMLDOMNode, IID_IXMLDOMNode);
XPSWM_DECLARE_IID(IXMLDOMElement, IID_IXMLDOMElement);
XPSWM_DECLARE_IID(IXMLDOMAttribute, IID_IXMLDOMAttribute);
XPSWM_DECLARE_IID(IXMLDOMNodeList, IID_IXMLDOMNodeList);
XPSWM_DECLARE_IID(IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap);
XPSWM_DECLARE_IID(IXMLDOMParseError, IID_IXMLDOMParseError);
XPSWM_DECLARE_IID(IXMLDOMDocument, IID_IXMLDOMDocument);
XPSWM_DECLARE_IID(IXMLDOMDocument2, IID_IXMLDOMDocument2);
