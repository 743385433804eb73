/*
 * Builds and resolves the merge's location paths over one ticket DOM. ClassifyElement and
 * ClassifyNode map a local name to an ElementKind by its index in kElementNames, and
 * ElementLocalName maps back. AppendStep splits a delta name at its colon, builds one step for the
 * kind (from CTicketXPath or from the templates the constructor makes), and JoinStep adds it to a
 * path that MakeRootPath starts. FindInDoc then selects that path in the base.
 */
#include "driver/xps/filter/printticket/merge_ticket_document.h"

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_attributes.h"
#include "driver/xps/filter/printticket/ticket_xpath.h"

namespace {

// Indexed by ElementKind, so each name must sit at its enum value; index 0 (ElementOther) is null
// and never compared, since ClassifyElement starts at ElementFeature.
constexpr LPCWSTR kElementNames[] = {
    nullptr, u"Feature", u"ParameterInit", u"Property", u"Option", u"Value", u"ScoredProperty", u"ParameterRef",
};

constexpr LPCWSTR kNameAttribute = u"name";

bool StartsWithDoubleSlash(LPCWSTR step) { return step[0] == u'/' && step[1] == u'/'; }

// path + step, where a step written "//..." (any depth) becomes a child step.
void JoinStep(CWideBuffer& path, LPCWSTR step) {
  if (path.Length() == 0) {
    path.Assign(step);
  } else if (StartsWithDoubleSlash(step)) {
    path.Append(step + 1);
  } else if (step[0] == u'/') {
    path.Append(step);
  }
}

// A name split at its first colon: "psk:" and "PageMediaSize". Without a
// colon the prefix is empty and the whole name is the local part.
struct SplitName {
  CWideBuffer prefix;
  LPCWSTR local = u"";
};

SplitName Split(LPCWSTR name) {
  SplitName split;
  if (IsEmptyText(name)) return split;
  std::size_t colon = 0;
  while (name[colon] != 0 && name[colon] != u':') ++colon;
  // The prefix keeps its colon: for "psk:PageMediaSize" colon is 3, so prefix takes the four
  // characters "psk:" and local starts at index 4. local points into name, so name must outlive
  // the result.
  if (name[colon] == u':') {
    split.prefix.Assign(name, colon + 1);
    split.local = name + colon + 1;
  } else {
    split.local = name;
  }
  return split;
}

// "[@name=\"<name>\"]", the predicate of the option, scored-property and
// parameter-reference steps, with the name as a string literal whatever
// quotes it holds.
void AppendNamePredicate(CWideBuffer& step, LPCWSTR name) {
  step.Append(u"[@");
  step.Append(kNameAttribute);
  step.Append(u"=");
  AppendXPathLiteral(step, name);
  step.Append(u"]");
}

HRESULT TemplateStep(LPCWSTR frameworkPrefix, ElementKind kind, const SplitName& name, CWideBuffer& step) {
  CTicketXPath xpath(frameworkPrefix);
  HRESULT hr = E_INVALIDARG;
  // Only features, parameter definitions and properties have query templates; any other kind
  // leaves hr at E_INVALIDARG.
  switch (kind) {
    case ElementFeature:
      hr = xpath.AddFeature(name.prefix.Get(), name.local);
      break;
    case ElementParameterInit:
      hr = xpath.AddParameterInit(name.prefix.Get(), name.local);
      break;
    case ElementProperty:
      hr = xpath.AddProperty(name.prefix.Get(), name.local);
      break;
    default:
      break;
  }
  if (FAILED(hr)) return hr;
  CSysString expression;
  hr = xpath.GetExpression(expression.Out());
  if (FAILED(hr)) return hr;
  step.Assign(expression.Text());
  return S_OK;
}

}  // namespace

ElementKind ClassifyElement(LPCWSTR localName) {
  for (LONG kind = ElementFeature; kind <= ElementParameterRef; ++kind) {
    if (WideEquals(localName, kElementNames[kind])) return static_cast<ElementKind>(kind);
  }
  return ElementOther;
}

HRESULT ClassifyNode(IXMLDOMNode* node, ElementKind* kind) {
  if (!node || !kind) return E_POINTER;
  *kind = ElementOther;
  DOMNodeType type = NODE_INVALID;
  HRESULT hr = node->get_nodeType(&type);
  if (FAILED(hr) || type != NODE_ELEMENT) return hr;
  CSysString localName;
  // baseName is the local name without its prefix, so a Feature under any prefix classifies alike.
  hr = node->get_baseName(localName.Out());
  if (FAILED(hr)) return hr;
  *kind = ClassifyElement(localName.Text());
  return S_OK;
}

LPCWSTR ElementLocalName(ElementKind kind) {
  if (kind < ElementFeature || kind > ElementParameterRef) return nullptr;
  return kElementNames[kind];
}

CMergeTicketDocument::CMergeTicketDocument(IXMLDOMDocument2* dom) : CTicketDocument(u"PrintTicket", dom) {
  // FrameworkPrefix is written straight before the local name, so it carries its colon; the
  // templates are made once here, and JoinStep later turns their leading "//" into a child step.
  optionPath_.Format(u"//%sOption", FrameworkPrefix());
  parameterRefPath_.Format(u"//%sParameterRef", FrameworkPrefix());
  valuePath_.Format(u"//%sValue", FrameworkPrefix());
  scoredPropertyPath_.Format(u"//%sScoredProperty", FrameworkPrefix());
}

HRESULT CMergeTicketDocument::AppendStep(LPCWSTR name, ElementKind kind, CWideBuffer& path) const {
  try {
    const SplitName split = Split(name);
    // A name that is only a prefix ("psk:") has an empty local part and counts as unnamed, so an
    // option named that way selects the first option.
    const bool named = split.local[0] != 0;
    CWideBuffer step;
    switch (kind) {
      case ElementFeature:
      case ElementParameterInit:
      case ElementProperty: {
        if (!named) return E_INVALIDARG;
        const HRESULT hr = TemplateStep(FrameworkPrefix(), kind, split, step);
        if (FAILED(hr)) return hr;
        break;
      }
      case ElementOption:
      case ElementParameterRef:
        step.Assign(kind == ElementOption ? optionPath_.Get() : parameterRefPath_.Get());
        // The predicate holds the whole name, prefix included, because it is compared with the
        // name attribute's text: an option "psk:A4" gives "//psf:Option[@name=...]" with "psk:A4"
        // as the literal.
        if (named) AppendNamePredicate(step, name);
        break;
      case ElementScoredProperty:
        if (!named) return E_INVALIDARG;
        step.Assign(scoredPropertyPath_.Get());
        AppendNamePredicate(step, name);
        break;
      case ElementValue:
        step.Assign(valuePath_.Get());
        break;
      default:
        return E_INVALIDARG;
    }
    JoinStep(path, step.Text());
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CMergeTicketDocument::FindInDoc(LPCWSTR path, IXMLDOMNode** node) {
  CComPtr<IXMLDOMNode> found;
  const HRESULT hr = SelectSingle(path, &found);
  if (FAILED(hr)) return hr;
  if (hr != S_OK || !found) return MERGE_NOT_FOUND;
  if (node) *node = found.Detach();
  return MERGE_FOUND;
}

HRESULT CMergeTicketDocument::FindPrintTicketRoot(IXMLDOMNode** root) {
  try {
    CWideBuffer expression;
    expression.Format(u"%sPrintTicket", FrameworkPrefix());
    return SelectSingle(expression.Text(), root);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CMergeTicketDocument::GetNameAttribute(IXMLDOMNode* node, CSysString* name) {
  if (!node || !name) return E_POINTER;
  name->Reset();
  CComPtr<IXMLDOMElement> element;
  const HRESULT hr = AsElement(node, &element);
  if (FAILED(hr)) return hr;
  return ReadAttribute(element, kNameAttribute, name);
}

HRESULT CMergeTicketDocument::RemoveSetting(IXMLDOMNode* node) {
  if (!node) return E_POINTER;
  CComPtr<IXMLDOMNode> parent;
  HRESULT hr = node->get_parentNode(&parent);
  if (FAILED(hr)) return hr;
  // A node without a parent goes on to RemoveFromParent; a parent of any other type than element,
  // such as the document node above the root, gives E_FAIL.
  if (parent) {
    DOMNodeType type = NODE_INVALID;
    hr = parent->get_nodeType(&type);
    if (FAILED(hr)) return hr;
    if (type != NODE_ELEMENT) return E_FAIL;
  }
  return RemoveFromParent(node);
}

HRESULT MakeRootPath(IXMLDOMNode* root, CWideBuffer& path) {
  if (!root) return E_POINTER;
  CSysString rootName;
  const HRESULT hr = root->get_nodeName(rootName.Out());
  if (FAILED(hr)) return hr;
  try {
    // The root's own qualified name is used: "psf:PrintTicket" gives "/psf:PrintTicket".
    path.Assign(u"/");
    path.Append(rootName.Text());
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}
