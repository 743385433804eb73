#include "platform/xml/parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <new>
#include <unordered_set>

#include "platform/xml/error_scope.h"
#include "platform/xml/errors.h"

namespace xmlsvc {
namespace {

struct ContextFreer {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
struct DocFreer {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

CTreeParser* ParserOf(void* context) {
  return static_cast<CTreeParser*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

std::string TrimmedMessage(const char* message) {
  std::string text = message ? message : "the document is not well-formed";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void FailAtCursor(void* context, std::string reason) {
  ParserOf(context)->Fail(XML_E_PARSE, std::move(reason), xmlSAX2GetLineNumber(context),
                          xmlSAX2GetColumnNumber(context));
}

// Errors fail the parse, and so does the one namespace problem the tree
// builder reports only as a warning: an element prefix without a
// declaration.
void Consider(CTreeParser& parser, const xmlError& error) {
  const bool undeclaredPrefix =
      error.domain == XML_FROM_NAMESPACE && error.code == XML_NS_ERR_UNDEFINED_NAMESPACE;
  if (error.level < XML_ERR_ERROR && !undeclaredPrefix) return;
  parser.Fail(XML_E_PARSE, TrimmedMessage(error.message), error.line, error.int2);
}

// Every diagnostic libxml2 raises during the parse arrives here through the
// parse's error scope, with or without a parser context (a failed encoding
// conversion has none); none reaches standard error.
void OnLibraryError(void* parser, xmlErrorPtr error) {
  if (error) Consider(*static_cast<CTreeParser*>(parser), *error);
}

// The few diagnostics libxml2 hands straight to the handler's callbacks;
// libxml2 has stored each as the context's last error.
void OnDiagnostic(void* context, const char*, ...) {
  Consider(*ParserOf(context), static_cast<xmlParserCtxtPtr>(context)->lastError);
}

bool IsDeclarationName(const xmlChar* name) {
  const std::string text = Chars(name);
  return text == "xmlns" || text.rfind("xmlns:", 0) == 0;
}

// Two attributes of one element may not share a local name and namespace,
// whatever their prefixes; libxml2's tree builder does not check it here.
bool HasDuplicateExpandedName(const xmlNode* element) {
  std::unordered_set<std::string> seen;
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    std::string key = attribute->ns && attribute->ns->href ? Chars(attribute->ns->href) : "";
    key += '\n';
    key += Chars(attribute->name);
    if (!seen.insert(std::move(key)).second) return true;
  }
  return false;
}

void OnStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  const xmlNode* before = parser->node;
  xmlSAX2StartElement(context, name, attributes);
  const xmlNode* element = parser->node;
  if (!element || element == before) return;
  try {
    if (HasDuplicateExpandedName(element)) {
      FailAtCursor(context, std::string("Attribute redefined in namespace on element ") + Chars(name));
      return;
    }
    if (!attributes) return;
    bool seenAttribute = false;
    bool interleaved = false;
    std::vector<std::string> names;
    for (const xmlChar** at = attributes; *at; at += 2) {
      names.emplace_back(Chars(*at));
      if (!IsDeclarationName(*at)) {
        seenAttribute = true;
      } else if (seenAttribute) {
        interleaved = true;
      }
    }
    if (interleaved) ParserOf(context)->RecordOrder(element, std::move(names));
  } catch (const std::bad_alloc&) {
    ParserOf(context)->Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
  }
}

void OnEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                         const xmlChar* systemId, xmlChar* content) {
  if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
      type == XML_EXTERNAL_PARAMETER_ENTITY) {
    FailAtCursor(context, std::string("External entity '") + Chars(name) + "' is not allowed");
    return;
  }
  xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

void OnUnparsedEntityDeclaration(void* context, const xmlChar* name, const xmlChar*, const xmlChar*,
                                 const xmlChar*) {
  FailAtCursor(context, std::string("External entity '") + Chars(name) + "' is not allowed");
}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler handler{};
  // The classic handler set: its start tag callback sees the attributes as
  // written, declarations among them, and it reports through the per-parse
  // error callbacks below.
  xmlSAXVersion(&handler, 1);
  handler.startElement = OnStartElement;
  handler.entityDecl = OnEntityDeclaration;
  handler.unparsedEntityDecl = OnUnparsedEntityDeclaration;
  // An external document type subset is never read, whatever libxml2's
  // process-wide defaults say.
  handler.externalSubset = nullptr;
  handler.error = OnDiagnostic;
  handler.warning = OnDiagnostic;
  handler.fatalError = OnDiagnostic;
  return handler;
}

int OnRead(void* context, char* buffer, int size) {
  auto* parser = static_cast<CTreeParser*>(context);
  int read = 0;
  const HRESULT hr = parser->Read(buffer, size, read);
  if (SUCCEEDED(hr)) return read;
  char reason[80];
  std::snprintf(reason, sizeof reason, "The source stream could not be read (error 0x%08X)",
                static_cast<unsigned>(hr));
  parser->Fail(hr, reason, 0, 0);
  return -1;
}

int OnClose(void*) { return 0; }

bool IsBlank(const xmlNode* node) {
  return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(node)) == 1;
}

// Drops text nodes made only of white space, as the DOM does by default,
// except where xml:space="preserve" is in effect.
void StripBlankText(xmlDocPtr doc) {
  std::vector<xmlNodePtr> blanks;
  xmlNodePtr node = doc->children;
  while (node) {
    if (IsBlank(node) && xmlNodeGetSpacePreserve(node->parent) != 1) blanks.push_back(node);
    if (node->type == XML_ELEMENT_NODE && node->children) {
      node = node->children;
      continue;
    }
    // Climb to the next sibling of the nearest ancestor that has one.
    while (node && !node->next) {
      node = node->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : node->parent;
    }
    if (node) node = node->next;
  }
  for (xmlNodePtr blank : blanks) {
    xmlUnlinkNode(blank);
    xmlFreeNode(blank);
  }
}

}  // namespace

CTreeParser::CTreeParser(bool preserveWhiteSpace, bool textIsUtf8)
    : preserveWhiteSpace_(preserveWhiteSpace), textIsUtf8_(textIsUtf8) {}

// The parser is not halted here: halting frees its input, which may be in
// use further up the stack (a failing read is reported from inside
// libxml2's input handling). Fatal errors stop libxml2 by themselves; after
// any other failure the rest of the input is still read, but the result is
// thrown away.
void CTreeParser::Fail(HRESULT code, std::string reason, int line, int column) {
  if (FAILED(failure_.code)) return;  // the first complaint is the one that matters
  failure_.code = code;
  failure_.line = line;
  failure_.column = column;
  failure_.reason = std::move(reason);
  if (line > 0) {
    failure_.reason += " at line " + std::to_string(line);
    if (column > 0) failure_.reason += ", column " + std::to_string(column);
  }
}

void CTreeParser::RecordOrder(const xmlNode* element, std::vector<std::string> names) {
  order_[element] = std::move(names);
}

std::shared_ptr<CXmlTree> CTreeParser::Parse(const Reader& read) {
  static const xmlSAXHandler handler = MakeHandler();
  reader_ = &read;
  const CXmlErrorScope errors(OnLibraryError, this);
  const xmlCharEncoding encoding = textIsUtf8_ ? XML_CHAR_ENCODING_UTF8 : XML_CHAR_ENCODING_NONE;
  std::unique_ptr<xmlParserCtxt, ContextFreer> context(
      xmlCreateIOParserCtxt(const_cast<xmlSAXHandler*>(&handler), nullptr, OnRead, OnClose, this, encoding));
  if (!context) {
    Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
    return nullptr;
  }
  context->_private = this;
  int options = XML_PARSE_NONET | XML_PARSE_NOENT;
  if (textIsUtf8_) options |= XML_PARSE_IGNORE_ENC;
  xmlCtxtUseOptions(context.get(), options);
  xmlParseDocument(context.get());
  std::unique_ptr<xmlDoc, DocFreer> doc(context->myDoc);
  context->myDoc = nullptr;
  if (SUCCEEDED(failure_.code) && (!context->wellFormed || !doc)) {
    Fail(XML_E_PARSE, "The document is not well-formed", xmlSAX2GetLineNumber(context.get()),
         xmlSAX2GetColumnNumber(context.get()));
  }
  if (FAILED(failure_.code)) return nullptr;
  if (!preserveWhiteSpace_) StripBlankText(doc.get());
  try {
    auto tree = std::make_shared<CXmlTree>(doc.get(), std::move(order_));
    doc.release();
    return tree;
  } catch (const std::bad_alloc&) {
    Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
    return nullptr;
  }
}

}  // namespace xmlsvc
