// Construction of a ticket document (namespace discovery) and the DOM
// operations every query builds on.

#include "driver/xps/filter/printticket/ticket_document.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_values.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"

namespace {

constexpr WCHAR kDeclarationHead[] = u"xmlns:";
// This is the length of "xmlns:", kept in step with kDeclarationHead by hand.
constexpr std::size_t kDeclarationHeadLength = 6;

bool StartsWith(LPCWSTR text, LPCWSTR head, std::size_t headLength) {
  for (std::size_t i = 0; i < headLength; ++i) {
    if (text[i] != head[i]) return false;
  }
  return true;
}

HRESULT SetStringProperty(IXMLDOMDocument2* dom, LPCWSTR name, LPCWSTR value) {
  CSysString propertyName = MakeSysString(name);
  CSysString propertyValue = MakeSysString(value);
  // The variant borrows propertyValue's string, which lives until setProperty returns.
  return dom->setProperty(propertyName.Get(), BorrowedStringVariant(propertyValue.Get()));
}

}  // namespace

HRESULT PrefixFromDeclarationName(LPCWSTR attributeName, BSTR* prefix) {
  if (!prefix) return E_POINTER;
  // The name must be longer than "xmlns:" so the prefix has at least one character. Thus "xmlns"
  // and "xmlns:" give E_FAIL, and "xmlns:psk" becomes "psk:".
  if (IsEmptyText(attributeName) || WideLength(attributeName) <= kDeclarationHeadLength ||
      !StartsWith(attributeName, kDeclarationHead, kDeclarationHeadLength)) {
    return E_FAIL;
  }
  try {
    CWideBuffer made;
    made.Assign(attributeName + kDeclarationHeadLength);
    made.Append(u':');
    *prefix = SysAllocString(made.Text());
    return *prefix ? S_OK : E_OUTOFMEMORY;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The order matters. XPath selection and a temporary "psf" binding let SelectRoot find the root,
// discovery then reads the root's declarations, and the final binding needs the discovered
// framework prefix. Every failure throws.
CTicketDocument::CTicketDocument(LPCWSTR rootName, IXMLDOMDocument2* dom) {
  if (!dom) ThrowHResult(E_PENDING);
  dom_ = dom;
  rootName_ = MakeSysString(rootName);
  ThrowIfFailed(SetStringProperty(dom_, u"SelectionLanguage", u"XPath"));
  // A fixed binding, only to find the root while the ticket's own framework
  // prefix is still unknown.
  ThrowIfFailed(BindSelectionPrefix(u"psf"));
  DiscoverPrefixes();
  DeclareMissingPrivateNamespaces();
  BindOwnFrameworkPrefix();
}

void CTicketDocument::DiscoverPrefixes() {
  struct Role {
    LPCWSTR uri;
    CSysString* prefix;
  };
  const Role roles[] = {
      {kFrameworkNamespaceUri, &frameworkPrefix_},
      {kPrivateDevmodeNamespaceUri, &devmodePrefix_},
      {kSchemaInstanceNamespaceUri, &schemaInstancePrefix_},
      {kSchemaNamespaceUri, &schemaPrefix_},
      {kPrivateKeywordsNamespaceUri, &privatePrefix_},
      {kKeywordsNamespaceUri, &keywordsPrefix_},
  };
  for (const Role& role : roles) {
    BSTR found = nullptr;
    // When nothing carries the URI, or no root is found, the call returns S_FALSE and leaves found
    // null, so the prefix stays empty. Without a root, the framework prefix stays empty and
    // BindOwnFrameworkPrefix throws E_FAIL.
    ThrowIfFailed(FindNamespacePrefix(role.uri, &found));
    role.prefix->Attach(found);
  }
}

// A ticket written by another component may lack the device's namespaces;
// declaring them under the canonical prefixes lets every query (and the
// merge, which copies private keywords into such tickets) use them.
void CTicketDocument::DeclareMissingPrivateNamespaces() {
  if (privatePrefix_.IsEmpty()) {
    ThrowIfFailed(DeclareRootNamespace(kPrivateKeywordsPrefix, kPrivateKeywordsNamespaceUri));
    // The stored prefixes end with a colon, like those produced by PrefixFromDeclarationName.
    privatePrefix_ = MakeSysString(u"qx:");
  }
  if (devmodePrefix_.IsEmpty()) {
    ThrowIfFailed(DeclareRootNamespace(kPrivateDevmodePrefix, kPrivateDevmodeNamespaceUri));
    devmodePrefix_ = MakeSysString(u"qxdm:");
  }
}

void CTicketDocument::BindOwnFrameworkPrefix() {
  LPCWSTR prefix = frameworkPrefix_.Text();
  std::size_t colon = 0;
  while (prefix[colon] != 0 && prefix[colon] != u':') ++colon;
  // No colon means no framework declaration was found (or only a default
  // one); a lone colon would bind nothing.
  if (prefix[colon] != u':' || colon == 0) ThrowHResult(E_FAIL);
  CWideBuffer bare;
  // A discovered "psf2:" has its colon at 4, so "psf2" is bound.
  bare.Assign(prefix, colon);
  ThrowIfFailed(BindSelectionPrefix(bare.Text()));
}

HRESULT CTicketDocument::BindSelectionPrefix(LPCWSTR prefix) {
  try {
    CWideBuffer binding;
    // Setting SelectionNamespaces replaces the previous binding. selectionPrefix_ changes only
    // after the property is accepted, so SelectRoot's expressions always match the active binding.
    binding.Format(u"xmlns:%s='%s'", prefix, kFrameworkNamespaceUri);
    const HRESULT hr = SetStringProperty(dom_, u"SelectionNamespaces", binding.Text());
    if (FAILED(hr)) return hr;
    selectionPrefix_ = MakeSysString(prefix);
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::SelectRoot(IXMLDOMNode** root) {
  try {
    CWideBuffer expression;
    // The "//" form searches the whole document and SelectSingle returns the first match.
    expression.Format(u"//%s:%s", selectionPrefix_.Text(), rootName_.Text());
    return SelectSingle(expression.Text(), root);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::FindNamespacePrefix(LPCWSTR uri, BSTR* prefix) {
  if (!prefix) return E_POINTER;
  if (IsEmptyText(uri)) return E_INVALIDARG;
  try {
    CComPtr<IXMLDOMNode> root;
    HRESULT hr = SelectRoot(&root);
    // A missing root gives S_FALSE, which passes through as "not found".
    if (hr != S_OK) return hr;
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    hr = root->get_attributes(&attributes);
    if (hr != S_OK) return hr;
    hr = attributes->reset();
    if (FAILED(hr)) return hr;
    for (;;) {
      CComPtr<IXMLDOMNode> attribute;
      hr = attributes->nextNode(&attribute);
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE || !attribute) return S_FALSE;
      CSysString value;
      hr = ReadNodeValue(attribute, &value);
      if (FAILED(hr)) return hr;
      // Any attribute whose value equals the URI matches, and a name that is not an "xmlns:"
      // declaration then gives E_FAIL.
      if (!WideEquals(value.Text(), uri)) continue;
      // Only the first attribute carrying the URI is considered.
      CSysString name;
      hr = attribute->get_nodeName(name.Out());
      if (FAILED(hr)) return hr;
      return PrefixFromDeclarationName(name.Text(), prefix);
    }
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::DeclareRootNamespace(LPCWSTR prefix, LPCWSTR uri) {
  if (IsEmptyText(prefix)) return E_INVALIDARG;
  try {
    CComPtr<IXMLDOMNode> root;
    HRESULT hr = SelectRoot(&root);
    if (hr != S_OK) return hr;
    CComPtr<IXMLDOMElement> rootElement;
    hr = root.QueryInterface(&rootElement);
    if (FAILED(hr)) return hr;

    CWideBuffer declaration;
    declaration.Format(u"%s%s", kDeclarationHead, prefix);
    CSysString name = MakeSysString(declaration.Text());
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ATTRIBUTE;
    CComPtr<IXMLDOMNode> node;
    // With no namespace URI, the attribute is named exactly "xmlns:" plus the prefix.
    hr = dom_->createNode(type, name.Get(), nullptr, &node);
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMAttribute> attribute;
    hr = node.QueryInterface(&attribute);
    if (FAILED(hr)) return hr;
    CSysString value = MakeSysString(uri);
    hr = attribute->put_nodeValue(BorrowedStringVariant(value.Get()));
    if (FAILED(hr)) return hr;
    // An existing attribute of the same name on the root is replaced.
    return rootElement->setAttributeNode(attribute, nullptr);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::SelectSingle(LPCWSTR xpath, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (IsEmptyText(xpath)) return E_INVALIDARG;
  if (!dom_) return E_PENDING;
  try {
    CSysString expression = MakeSysString(xpath);
    return dom_->selectSingleNode(expression.Get(), node);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::SelectAll(LPCWSTR localName, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (IsEmptyText(localName)) return E_FAIL;
  try {
    CWideBuffer expression;
    // frameworkPrefix_ keeps its colon ("psf:" gives "//psf:Feature"). This resolves only through
    // the selection binding set by BindOwnFrameworkPrefix.
    expression.Format(u"//%s%s", frameworkPrefix_.Text(), localName);
    CSysString text = MakeSysString(expression.Text());
    return dom_->selectNodes(text.Get(), list);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::GetAttributeText(IXMLDOMNode* node, LPCWSTR attrName, BSTR* text) {
  if (!node || !text) return E_POINTER;
  *text = nullptr;
  if (IsEmptyText(attrName)) return E_INVALIDARG;
  try {
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    HRESULT hr = node->get_attributes(&attributes);
    if (hr != S_OK) return hr;  // not an element: no attributes at all
    CSysString name = MakeSysString(attrName);
    CComPtr<IXMLDOMNode> attribute;
    hr = attributes->getNamedItem(name.Get(), &attribute);
    // An absent attribute gives S_FALSE with *text left null.
    if (hr != S_OK) return hr;
    return attribute->get_text(text);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::RemoveFromParent(IXMLDOMNode* node) {
  if (!node) return E_POINTER;
  CComPtr<IXMLDOMNode> parent;
  HRESULT hr = node->get_parentNode(&parent);
  if (hr != S_OK) return hr;
  CComPtr<IXMLDOMNode> removed;
  hr = parent->removeChild(node, &removed);
  if (FAILED(hr)) return hr;
  // A removeChild that succeeds but hands back no node is treated as a failure.
  return removed ? S_OK : E_FAIL;
}
