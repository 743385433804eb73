#pragma once
// The small amount of XML the host reads and writes itself: content types,
// relationships and the document structure. Parsed with libxml2 directly,
// safely: no network, no DTD loading, no entity expansion, and a document
// type declaration is refused outright (packages may not carry one).

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

// Owns a parsed document; xmlFreeDoc frees it and every node in it.
struct XmlDocDeleter {
  void operator()(xmlDoc* document) const noexcept { xmlFreeDoc(document); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses bytes, the content of the part named where. A document that is not
// well-formed throws CHostError (invalid input) with the message
// "where:LINE:COLUMN: what the parser says".
XmlDocPtr ParseXmlPart(const std::vector<BYTE>& bytes, std::string_view where);

// True when node is an element with that namespace URI and local name.
bool IsXmlElement(const xmlNode* node, std::string_view namespaceUri, std::string_view localName);

// The value of the attribute without namespace called name, if present.
std::optional<std::string> XmlAttribute(const xmlNode* node, const char* name);

// The line of node in its part, for messages.
long XmlLine(const xmlNode* node);

// Text escaped for a double-quoted attribute value.
std::string EscapeXmlAttribute(std::string_view text);

class CByteSource;

// Streams through the markup that source delivers (so memory does not grow
// with it) and calls onChild with the line and the value of attribute for
// every element childName directly under the root, in document order; the
// value is empty when the element lacks the attribute. The root must be
// rootName; both names are in namespaceUri. Throws CHostError (invalid
// input) naming where, with line and column, for markup that is not
// well-formed, has a document type declaration or another root.
void ReadChildAttributes(CByteSource& source, std::string_view where, std::string_view namespaceUri,
                         std::string_view rootName, std::string_view childName, const char* attribute,
                         const std::function<void(long line, std::optional<std::string> value)>& onChild);

// The values of the attributes called names (without namespace) on the root
// element of the markup source delivers, in the order of names; reading
// stops at the root's start tag. Nothing when no root element can be read:
// whoever reads the whole markup reports why.
std::optional<std::vector<std::optional<std::string>>> ReadRootAttributes(CByteSource& source,
                                                                          const std::vector<const char*>& names);
