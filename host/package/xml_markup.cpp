/*
 * Wraps libxml2 for the host's own markup in two ways. ParseXmlPart builds a whole tree from bytes
 * in memory. ReadChildAttributes and ReadRootAttributes walk a CByteSource with a streaming
 * reader, so memory does not grow with the part. Each path keeps only the first error of level
 * error or above, caught through an error scope that covers the call and, for the reader, through
 * a structured handler as well. Failures become CHostError of invalid input, located as
 * part:line:column. The parser options turn off network access and libxml2's own error and warning
 * output. A document type declaration is refused.
 */
#include "host/package/xml_markup.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <mutex>

#include "host/package/byte_source.h"
#include "host/package/host_error.h"
#include "platform/xml/error_scope.h"

namespace {

// Owns a parser context; xmlFreeParserCtxt frees it (not the document).
struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};

// Owns a streaming reader; xmlFreeTextReader frees it and its parser.
struct TextReaderDeleter {
  void operator()(xmlTextReader* reader) const noexcept { xmlFreeTextReader(reader); }
};

// What the streaming reader is fed from, and the first error it reports.
struct ReaderState {
  // Not owned. OpenTextReader rewinds it and ReadForParser reads from it.
  CByteSource* source;
  std::string sourceError;  // a CHostError met while reading the content
  std::string markupError;  // "LINE:COLUMN: message" of the first parser error
};

// The reader's input callback. It returns the count the source delivered, 0 at the source's end,
// or -1 after keeping the message of a CHostError, so that the exception does not travel through
// libxml2's C code. The count fits in an int because the source never returns more than length.
int ReadForParser(void* context, char* buffer, int length) {
  auto* state = static_cast<ReaderState*>(context);
  try {
    return static_cast<int>(state->source->Read(reinterpret_cast<BYTE*>(buffer), static_cast<std::size_t>(length)));
  } catch (const CHostError& error) {
    state->sourceError = error.what();
    return -1;
  }
}

// Strips trailing newlines and spaces from libxml2 messages so they fit on one line; a null
// message becomes "malformed XML".
std::string Trimmed(const char* text) {
  std::string message = text ? text : "malformed XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// Ignores warnings and every error after the first, so the message names the first problem the
// parser met. int2 carries the column.
void KeepFirstError(void* context, xmlErrorPtr error) {
  auto* state = static_cast<ReaderState*>(context);
  if (!state->markupError.empty() || !error || error->level < XML_ERR_ERROR) return;
  state->markupError = std::to_string(error->line) + ":" + std::to_string(error->int2) + ": " + Trimmed(error->message);
}

using TextReaderPtr = std::unique_ptr<xmlTextReader, TextReaderDeleter>;

// A streaming reader over state's source from its start, its errors kept
// in state, which must outlive it.
TextReaderPtr OpenTextReader(ReaderState& state) {
  // Each reader starts from the source's first byte, whatever an earlier read consumed.
  state.source->Rewind();
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // The two nulls are the close callback and the base URL; with XML_PARSE_NONET nothing is fetched
  // over the network.
  TextReaderPtr reader(xmlReaderForIO(ReadForParser, nullptr, &state, nullptr, nullptr, options));
  // A null reader is treated as an allocation failure.
  if (!reader) throw std::bad_alloc();
  // Errors reach state through this handler as well as through the caller's error scope;
  // KeepFirstError keeps whichever arrives first.
  xmlTextReaderSetStructuredErrorHandler(reader.get(), KeepFirstError, &state);
  return reader;
}

// The attribute of the element the reader is on, when it has one.
std::optional<std::string> ReaderAttribute(xmlTextReader* reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  std::optional<std::string> text;
  // The value is copied into text before the libxml2 string is freed.
  if (value) text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

// Runs xmlInitParser once per process, even when several threads reach it at once.
void InitialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Builds "where:line:column: message" and leaves out a line or column that is zero or less. For
// example, ("/a.xml", 3, 0, "x") gives "/a.xml:3: x".
std::string Located(std::string_view where, long line, long column, const std::string& message) {
  std::string located(where);
  if (line > 0) {
    located += ':' + std::to_string(line);
    if (column > 0) located += ':' + std::to_string(column);
  }
  return located + ": " + message;
}

// The first error of a parse, whoever raised it: libxml2 reports a failed
// encoding conversion without a parser context, so only the parse's error
// scope sees it, and it comes before the parser's own complaint about what
// is left.
struct FirstError {
  std::string_view where;
  std::string located;
};

// Same first-error rule as KeepFirstError, but the message is located by where.
void KeepFirstLocatedError(void* context, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(context);
  if (!first->located.empty() || !error || error->level < XML_ERR_ERROR) return;
  first->located = Located(first->where, error->line, error->int2, Trimmed(error->message));
}

}  // namespace

XmlDocPtr ParseXmlPart(const std::vector<BYTE>& bytes, std::string_view where) {
  InitialiseLibxml();
  // This check comes first because xmlCtxtReadMemory takes its length as an int.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    ThrowInvalidInput(std::string(where) + ": markup too large to parse");
  }
  FirstError first{where, {}};
  // The scope lasts until the function returns, so it covers the read and the checks that follow.
  const xmlsvc::CXmlErrorScope errors(KeepFirstLocatedError, &first);
  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
  if (!context) throw std::bad_alloc();
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  XmlDocPtr document(xmlCtxtReadMemory(context.get(), reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<int>(bytes.size()), nullptr, nullptr, options));
  // A missing document and a cleared wellFormed flag are both refused. The error the scope caught
  // is preferred, then the context's last error, then a plain message.
  if (!document || !context->wellFormed) {
    if (!first.located.empty()) ThrowInvalidInput(first.located);
    const xmlError* error = xmlCtxtGetLastError(context.get());
    if (!error) ThrowInvalidInput(std::string(where) + ": not well-formed XML");
    ThrowInvalidInput(Located(where, error->line, error->int2, Trimmed(error->message)));
  }
  // The declaration is refused even though no DTD is loaded. Only the internal subset gives a node
  // to take a line from, so an external subset alone is reported without a line.
  if (document->intSubset || document->extSubset) {
    const long line = document->intSubset ? XmlLine(reinterpret_cast<xmlNode*>(document->intSubset)) : 0;
    ThrowInvalidInput(Located(where, line, 0, "a document type declaration is not allowed"));
  }
  return document;
}

bool IsXmlElement(const xmlNode* node, std::string_view namespaceUri, std::string_view localName) {
  if (!node || node->type != XML_ELEMENT_NODE) return false;
  // An element with no namespace is compared against the empty URI.
  const char* uri = node->ns ? reinterpret_cast<const char*>(node->ns->href) : "";
  return localName == reinterpret_cast<const char*>(node->name) && namespaceUri == uri;
}

std::optional<std::string> XmlAttribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    // Namespaced attributes are skipped even when their local name matches.
    if (attribute->ns || std::string_view(reinterpret_cast<const char*>(attribute->name)) != name) continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
    // A null content is taken as the empty string, so a present attribute always yields a value.
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return std::nullopt;
}

long XmlLine(const xmlNode* node) { return node ? xmlGetLineNo(node) : 0; }

// Tab, newline and carriage return become character references because attribute-value
// normalisation would turn them into spaces when the markup is read back.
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

void ReadChildAttributes(CByteSource& source, std::string_view where, std::string_view namespaceUri,
                         std::string_view rootName, std::string_view childName, const char* attribute,
                         const std::function<void(long line, std::optional<std::string> value)>& onChild) {
  InitialiseLibxml();
  ReaderState state{&source, {}, {}};
  // The scope and the reader's handler both feed the same state. Nothing is checked until reading
  // stops, and a source failure is checked first.
  const xmlsvc::CXmlErrorScope errors(KeepFirstError, &state);
  const TextReaderPtr reader = OpenTextReader(state);
  auto fail = [&](const std::string& message) {
    // The caller's text begins with a line number or a space, so messages read "where:LINE: ..."
    // or "where: ...".
    ThrowInvalidInput(std::string(where) + ":" + message);
  };
  // The line of the node read, where the parser recorded it.
  auto line = [&] {
    const xmlNode* node = xmlTextReaderCurrentNode(reader.get());
    // Falls back to the parser's current line when the reader has no node expanded.
    return node ? xmlGetLineNo(node) : static_cast<long>(xmlTextReaderGetParserLineNumber(reader.get()));
  };
  auto here = [&] { return std::to_string(line()) + ": "; };
  auto is = [&](std::string_view localName) {
    const char* uri = reinterpret_cast<const char*>(xmlTextReaderConstNamespaceUri(reader.get()));
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
    return name && localName == name && namespaceUri == (uri ? uri : "");
  };
  bool rootSeen = false;
  int status = 0;
  // xmlTextReaderRead gives 1 for each node, 0 at the end and a negative value on error; the loop
  // ends on either of the last two.
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) fail(here() + "a document type declaration is not allowed");
    if (type != XML_READER_TYPE_ELEMENT) continue;
    const int depth = xmlTextReaderDepth(reader.get());
    // Only elements at depth 0 and 1 are examined. Deeper elements, and children of the root with
    // other names, pass without a call.
    if (depth == 0) {
      if (!is(rootName)) {
        fail(here() + "the root element is not " + std::string(rootName) + " of " + std::string(namespaceUri));
      }
      rootSeen = true;
    } else if (depth == 1 && is(childName)) {
      // onChild runs as each element is read, so an exception it throws stops reading at that
      // element.
      onChild(line(), ReaderAttribute(reader.get(), attribute));
    }
  }
  // A source failure wins over a markup error, because any parser complaint that follows it comes
  // only from the input being cut off.
  if (!state.sourceError.empty()) throw CHostError(HostErrorKind::kInvalidInput, kHrFileCorrupt, state.sourceError);
  if (status < 0 || !state.markupError.empty()) {
    fail(state.markupError.empty() ? std::string(" not well-formed XML") : state.markupError);
  }
  // Reached when reading ends without an element at depth 0.
  if (!rootSeen) fail(" no root element");
}

// Returns at the first element, the root, with one entry per name, each empty when the root lacks
// that attribute. A document type declaration, a read error before the root, or an end with no
// element all give nothing; errors kept in state are never reported here.
std::optional<std::vector<std::optional<std::string>>> ReadRootAttributes(CByteSource& source,
                                                                          const std::vector<const char*>& names) {
  InitialiseLibxml();
  ReaderState state{&source, {}, {}};
  const xmlsvc::CXmlErrorScope errors(KeepFirstError, &state);
  const TextReaderPtr reader = OpenTextReader(state);
  int status = 0;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) return std::nullopt;
    if (type != XML_READER_TYPE_ELEMENT) continue;
    std::vector<std::optional<std::string>> values;
    for (const char* name : names) values.push_back(ReaderAttribute(reader.get(), name));
    return values;
  }
  return std::nullopt;
}
