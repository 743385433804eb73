#include "platform/xml/parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <new>
#include <unordered_set>

#include "platform/xml/errors.h"

namespace xmlsvc {
namespace {

// libxml2 detects the encoding from the first four bytes.
constexpr std::size_t kEncodingProbe = 4;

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

// Every diagnostic of libxml2 for this parse arrives here (none reaches
// standard error). Errors fail the parse; so does the one namespace problem
// the tree builder reports only as a warning, an element prefix without a
// declaration.
void OnDiagnostic(void* context, xmlErrorPtr error) {
  const bool undeclaredPrefix = error->domain == XML_FROM_NAMESPACE &&
                                error->code == XML_NS_ERR_UNDEFINED_NAMESPACE;
  if (error->level < XML_ERR_ERROR && !undeclaredPrefix) return;
  ParserOf(context)->Fail(XML_E_PARSE, TrimmedMessage(error->message), error->line, error->int2);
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
  xmlSAXHandler handler;
  xmlSAXVersion(&handler, 2);
  // Without the namespace-aware callbacks libxml2 takes the start tag path
  // that hands over the attributes in source order, declarations included.
  handler.startElementNs = nullptr;
  handler.endElementNs = nullptr;
  handler.startElement = OnStartElement;
  handler.endElement = xmlSAX2EndElement;
  handler.entityDecl = OnEntityDeclaration;
  handler.unparsedEntityDecl = OnUnparsedEntityDeclaration;
  handler.serror = OnDiagnostic;
  handler.error = nullptr;
  handler.warning = nullptr;
  handler.fatalError = nullptr;
  return handler;
}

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
    while (node && !node->next) node = node->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : node->parent;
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

CTreeParser::~CTreeParser() {
  DiscardDocument();
  if (context_) xmlFreeParserCtxt(context_);
}

void CTreeParser::Fail(HRESULT code, std::string reason, int line, int column) {
  if (context_) xmlStopParser(context_);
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

bool CTreeParser::Start(bool terminate) {
  static xmlSAXHandler handler = MakeHandler();
  context_ = xmlCreatePushParserCtxt(&handler, nullptr, head_.data(), static_cast<int>(head_.size()),
                                     nullptr);
  head_.clear();
  if (!context_) {
    Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
    return false;
  }
  context_->_private = this;
  int options = XML_PARSE_NONET | XML_PARSE_NOENT;
  if (textIsUtf8_) options |= XML_PARSE_IGNORE_ENC;
  xmlCtxtUseOptions(context_, options);
  return Push(nullptr, 0, terminate);
}

bool CTreeParser::Push(const char* data, std::size_t size, bool terminate) {
  while (true) {
    const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
    const bool last = terminate && static_cast<std::size_t>(piece) == size;
    // Every error reaches OnDiagnostic; the chunk's status also counts
    // warnings, so well-formedness is read from the context instead.
    xmlParseChunk(context_, data, piece, last ? 1 : 0);
    if (!context_->wellFormed && SUCCEEDED(failure_.code)) {
      Fail(XML_E_PARSE, "The document is not well-formed", xmlSAX2GetLineNumber(context_),
           xmlSAX2GetColumnNumber(context_));
    }
    if (FAILED(failure_.code)) return false;
    data += piece;
    size -= static_cast<std::size_t>(piece);
    if (size == 0) return true;
  }
}

bool CTreeParser::Feed(std::string_view chunk) {
  if (FAILED(failure_.code)) return false;
  try {
    if (!context_) {
      head_.append(chunk);
      return head_.size() < kEncodingProbe || Start(false);
    }
  } catch (const std::bad_alloc&) {
    Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
    return false;
  }
  return Push(chunk.data(), chunk.size(), false);
}

std::shared_ptr<CXmlTree> CTreeParser::Finish() {
  if (FAILED(failure_.code)) return nullptr;
  const bool finished = context_ ? Push(nullptr, 0, true) : Start(true);
  if (!finished) return nullptr;
  if (!context_->wellFormed || !context_->myDoc) {
    Fail(XML_E_PARSE, "The document is not well-formed", xmlSAX2GetLineNumber(context_),
         xmlSAX2GetColumnNumber(context_));
    return nullptr;
  }
  if (!preserveWhiteSpace_) StripBlankText(context_->myDoc);
  try {
    auto tree = std::make_shared<CXmlTree>(context_->myDoc, std::move(order_));
    context_->myDoc = nullptr;
    return tree;
  } catch (const std::bad_alloc&) {
    Fail(E_OUTOFMEMORY, "Out of memory", 0, 0);
    return nullptr;
  }
}

void CTreeParser::DiscardDocument() {
  if (context_ && context_->myDoc) {
    xmlFreeDoc(context_->myDoc);
    context_->myDoc = nullptr;
  }
}

}  // namespace xmlsvc
