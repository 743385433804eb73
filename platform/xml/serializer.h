#pragma once
// Writing a tree (or one node of it) back as XML text, UTF-8.
//
// The attribute list is written in the DOM's order, declarations among the
// attributes. A node keeps its namespace even when the declaration it came
// with was removed, or when it was created or moved outside any
// declaration; wherever a prefix (or the default namespace) would not mean
// the node's namespace at that point of the text, the element gets the
// declaration it needs, after its own attributes. So the text always parses
// back to the same names. Values are escaped for double-quoted attributes,
// with tab, line feed and carriage return as character references so that
// they survive attribute-value normalisation.

#include <string>

#include "platform/xml/tree.h"

namespace xmlsvc {

// The whole document: the XML declaration, then each top-level node
// (comments, processing instructions, the document element), each followed
// by a line feed.
std::string SerializeDocument(const CXmlTree& tree);
// One node with its subtree: an element, text, CDATA, a comment or a
// processing instruction.
std::string SerializeNode(const CXmlTree& tree, xmlNodePtr node);
// One attribute as it appears in a start tag: name="value".
std::string SerializeAttribute(const AttributeItem& item);

}  // namespace xmlsvc
