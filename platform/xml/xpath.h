#pragma once
// XPath 1.0 selection over a tree with libxml2, and the prefix bindings the
// expressions use (the document's "SelectionNamespaces").

#include <string>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/xml/tree.h"

namespace xmlsvc {

// prefix, namespace URI; UTF-8.
using SelectionBindings = std::vector<std::pair<std::string, std::string>>;

// Parses "xmlns:p='uri' xmlns:q=\"uri\"" (any white space around and
// between). E_INVALIDARG for any other text, including a default
// declaration (XPath 1.0 has no default namespace for names) or a prefix
// given twice. Empty text gives no bindings.
HRESULT ParseSelectionNamespaces(const std::string& text, SelectionBindings& bindings);

// The nodes expression selects from context, in document order. Namespace
// nodes are left out (declarations are reached as attributes instead).
// E_FAIL when the expression does not compile, uses an unbound prefix or
// yields something other than nodes; E_OUTOFMEMORY.
HRESULT SelectNodes(const CXmlTree& tree, xmlNodePtr context, const std::string& expression,
                    const SelectionBindings& bindings, std::vector<xmlNodePtr>& nodes);

}  // namespace xmlsvc
