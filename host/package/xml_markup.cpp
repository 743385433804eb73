#include "host/package/xml_markup.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "host/package/host_error.h"

namespace {

// Owns a parser context; xmlFreeParserCtxt frees it (not the document).
struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};

void InitialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string Trimmed(const char* text) {
  std::string message = text ? text : "malformed XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

std::string Located(std::string_view where, long line, long column, const std::string& message) {
  std::string located(where);
  if (line > 0) {
    located += ':' + std::to_string(line);
    if (column > 0) located += ':' + std::to_string(column);
  }
  return located + ": " + message;
}

}  // namespace

XmlDocPtr ParseXmlPart(const std::vector<BYTE>& bytes, std::string_view where) {
  InitialiseLibxml();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    ThrowInvalidInput(std::string(where) + ": markup too large to parse");
  }
  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
  if (!context) throw std::bad_alloc();
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  XmlDocPtr document(xmlCtxtReadMemory(context.get(), reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<int>(bytes.size()), nullptr, nullptr, options));
  if (!document || !context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    if (!error) ThrowInvalidInput(std::string(where) + ": not well-formed XML");
    ThrowInvalidInput(Located(where, error->line, error->int2, Trimmed(error->message)));
  }
  if (document->intSubset || document->extSubset) {
    const long line = document->intSubset ? XmlLine(reinterpret_cast<xmlNode*>(document->intSubset)) : 0;
    ThrowInvalidInput(Located(where, line, 0, "a document type declaration is not allowed"));
  }
  return document;
}

bool IsXmlElement(const xmlNode* node, std::string_view namespaceUri, std::string_view localName) {
  if (!node || node->type != XML_ELEMENT_NODE) return false;
  const char* uri = node->ns ? reinterpret_cast<const char*>(node->ns->href) : "";
  return localName == reinterpret_cast<const char*>(node->name) && namespaceUri == uri;
}

std::optional<std::string> XmlAttribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    if (attribute->ns || std::string_view(reinterpret_cast<const char*>(attribute->name)) != name) continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return std::nullopt;
}

long XmlLine(const xmlNode* node) { return node ? xmlGetLineNo(node) : 0; }

std::string EscapeXmlAttribute(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\t': escaped += "&#9;"; break;
      case '\n': escaped += "&#10;"; break;
      case '\r': escaped += "&#13;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}
