#include "platform/xml/xpath.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <new>

namespace xmlsvc {
namespace {

struct ContextFreer {
  void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct ObjectFreer {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Errors of an expression are reported through the result; libxml2 would
// otherwise print them.
void IgnoreDiagnostic(void*, xmlErrorPtr) {}

}  // namespace

// One context for every query on a tree: a new context registers every XPath
// function anew, which costs more than a typical query on a print ticket.
// The prefixes bound in it are those of the last query, bound again only
// when a query asks for others.
class CXPathEvaluator {
 public:
  std::unique_ptr<xmlXPathContext, ContextFreer> context;
  SelectionBindings bound;
};

void XPathEvaluatorFreer::operator()(CXPathEvaluator* evaluator) const { delete evaluator; }

namespace {

// The tree's context, made on first use, positioned at node with bindings
// in force; null when memory runs out.
xmlXPathContextPtr PrepareContext(const CXmlTree& tree, xmlNodePtr node, const SelectionBindings& bindings) {
  XPathEvaluatorSlot& slot = tree.XPathEvaluator();
  if (!slot) {
    XPathEvaluatorSlot fresh(new (std::nothrow) CXPathEvaluator);
    if (!fresh) return nullptr;
    fresh->context.reset(xmlXPathNewContext(tree.Doc()));
    if (!fresh->context) return nullptr;
    fresh->context->error = IgnoreDiagnostic;
    slot = std::move(fresh);
  }
  xmlXPathContextPtr context = slot->context.get();
  if (slot->bound != bindings) {
    xmlXPathRegisteredNsCleanup(context);
    slot->bound.clear();
    for (const auto& [prefix, uri] : bindings) {
      if (xmlXPathRegisterNs(context, XmlChars(prefix), XmlChars(uri)) != 0) {
        xmlXPathRegisteredNsCleanup(context);
        return nullptr;
      }
    }
    slot->bound = bindings;
  }
  // What a fresh context would start from.
  context->node = node;
  context->contextSize = -1;
  context->proximityPosition = -1;
  return context;
}

}  // namespace

HRESULT ParseSelectionNamespaces(const std::string& text, SelectionBindings& bindings) {
  SelectionBindings parsed;
  std::size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  skipSpace();
  while (at < text.size()) {
    if (text.compare(at, 6, "xmlns:") != 0) return E_INVALIDARG;
    at += 6;
    const std::size_t nameStart = at;
    while (at < text.size() && !IsSpace(text[at]) && text[at] != '=') ++at;
    std::string prefix = text.substr(nameStart, at - nameStart);
    if (xmlValidateNCName(XmlChars(prefix), 0) != 0) return E_INVALIDARG;
    skipSpace();
    if (at >= text.size() || text[at] != '=') return E_INVALIDARG;
    ++at;
    skipSpace();
    if (at >= text.size() || (text[at] != '\'' && text[at] != '"')) return E_INVALIDARG;
    const char quote = text[at++];
    const std::size_t close = text.find(quote, at);
    if (close == std::string::npos) return E_INVALIDARG;
    std::string uri = text.substr(at, close - at);
    at = close + 1;
    if (at < text.size() && !IsSpace(text[at])) return E_INVALIDARG;
    for (const auto& binding : parsed) {
      if (binding.first == prefix) return E_INVALIDARG;
    }
    parsed.emplace_back(std::move(prefix), std::move(uri));
    skipSpace();
  }
  bindings = std::move(parsed);
  return S_OK;
}

HRESULT SelectNodes(const CXmlTree& tree, xmlNodePtr context, const std::string& expression,
                    const SelectionBindings& bindings, std::vector<xmlNodePtr>& nodes) {
  nodes.clear();
  xmlXPathContextPtr evaluation = PrepareContext(tree, context, bindings);
  if (!evaluation) return E_OUTOFMEMORY;
  std::unique_ptr<xmlXPathObject, ObjectFreer> result(xmlXPathEvalExpression(XmlChars(expression), evaluation));
  if (!result || result->type != XPATH_NODESET) return E_FAIL;
  xmlNodeSetPtr set = result->nodesetval;
  if (!set) return S_OK;
  // Unions and some axes leave the set unsorted.
  xmlXPathNodeSetSort(set);
  for (int i = 0; i < set->nodeNr; ++i) {
    xmlNodePtr node = set->nodeTab[i];
    if (node->type != XML_NAMESPACE_DECL) nodes.push_back(node);
  }
  return S_OK;
}

}  // namespace xmlsvc
