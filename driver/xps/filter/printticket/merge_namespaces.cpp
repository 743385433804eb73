#include "driver/xps/filter/printticket/merge_namespaces.h"

#include <string_view>

#include "driver/xps/filter/printticket/dom_attributes.h"
#include "driver/xps/filter/printticket/dom_iteration.h"
#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "driver/xps/filter/printticket/prefix_rename.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"

namespace {

// Where a child of the document stands as a candidate for the root.
enum class RootCandidate { Refused, Root, Other };

RootCandidate JudgeRootName(std::u16string_view name) {
  if (name.find(u"qx:PrintTicket") != std::u16string_view::npos ||
      name.find(u"qxdm:PrintTicket") != std::u16string_view::npos) {
    return RootCandidate::Refused;
  }
  const std::size_t at = name.find(u":PrintTicket");
  return at != std::u16string_view::npos && at > 0 ? RootCandidate::Root : RootCandidate::Other;
}

}  // namespace

HRESULT FindTicketRoot(IXMLDOMDocument2* dom, IXMLDOMElement** root) {
  if (!root) return E_POINTER;
  *root = nullptr;
  if (!dom) return E_POINTER;
  // The first child that decides ends the walk with its answer.
  HRESULT decided = E_FAIL;
  const HRESULT hr = ForEachChild(dom, [&](IXMLDOMNode* child) {
    CSysString name;
    const HRESULT named = child->get_nodeName(name.Out());
    if (FAILED(named)) return named;
    switch (JudgeRootName(name.Text())) {
      case RootCandidate::Refused:
        break;
      case RootCandidate::Root:
        decided = AsElement(child, root);
        break;
      case RootCandidate::Other:
        return S_OK;
    }
    return S_FALSE;
  });
  return FAILED(hr) ? hr : decided;
}

HRESULT CollectNamespaces(CNamespaceTable& table, IXMLDOMElement* root) {
  if (!root) return E_POINTER;
  table.Clear();
  const HRESULT hr = ForEachAttribute(root, [&](const AttributeText& attribute) {
    if (!IsPrefixDeclaration(attribute.name.Text())) return S_OK;
    const HRESULT appended = table.Append(attribute.name.Text(), attribute.text.Text());
    return FAILED(appended) ? appended : S_OK;
  });
  return FAILED(hr) ? hr : S_OK;
}

namespace {

// Whether the document binds declaration to the framework namespace.
bool HoldsForTheFramework(const CNamespaceTable& table, LPCWSTR declaration) {
  std::size_t at = 0;
  return table.FindByDeclaration(declaration, &at) == MERGE_FOUND &&
         WideEquals(table.At(at).uri.Text(), kFrameworkNamespaceUri);
}

// Declares uri on root under a prefix the table does not hold, and enters
// the declaration in the table.
HRESULT DeclareUnderFreshPrefix(IXMLDOMElement* root, CNamespaceTable& table, LPCWSTR declaration, LPCWSTR uri) {
  HRESULT hr = table.Append(declaration, uri);
  if (FAILED(hr)) return hr;
  CSysString fresh;
  hr = MakeFreshPrefix(table, table.Count() - 1, CNamespaceTable(), &fresh);
  return FAILED(hr) ? hr : WriteAttribute(root, fresh.Text(), uri);
}

}  // namespace

// When a document declares only one of the two private namespaces, only the
// missing one's canonical prefix is reserved: the one present keeps working
// under whatever prefix it has, and the later declaration of the missing one
// under its canonical prefix cannot rebind a prefix in use.
//
// A canonical prefix that the document gives the framework namespace cannot
// move: its elements may carry it. The missing namespace is then declared
// under a fresh prefix instead, where the ticket documents find it, so that
// they declare nothing under the canonical one.
HRESULT ReserveCanonicalPrefixes(IXMLDOMElement* root, CNamespaceTable& table) {
  if (!root) return E_POINTER;
  const struct {
    LPCWSTR declaration;
    LPCWSTR uri;
  } canonical[] = {
      {u"xmlns:qx", kPrivateKeywordsNamespaceUri},
      {u"xmlns:qxdm", kPrivateDevmodeNamespaceUri},
  };
  CNamespaceTable reserved;
  for (const auto& pair : canonical) {
    if (table.FindByUri(pair.uri, nullptr) == MERGE_FOUND) continue;
    HRESULT hr = S_OK;
    if (HoldsForTheFramework(table, pair.declaration)) {
      hr = DeclareUnderFreshPrefix(root, table, pair.declaration, pair.uri);
    } else {
      hr = reserved.Append(pair.declaration, pair.uri);
    }
    if (FAILED(hr)) return hr;
  }
  if (reserved.Count() == 0) return S_OK;

  CPrefixRenameList renames;
  HRESULT hr = MatchNamespaces(reserved, table, &renames);
  if (SUCCEEDED(hr)) hr = ApplyRenames(root, renames);
  if (SUCCEEDED(hr)) hr = CollectNamespaces(table, root);
  return hr;
}

HRESULT DeclareRenamed(IXMLDOMElement* root, const CPrefixRenameList& renames) {
  if (!root) return E_POINTER;
  for (std::size_t i = 0; i < renames.Count(); ++i) {
    const PrefixRename& rename = renames.At(i);
    CSysString existing;
    HRESULT hr = ReadAttribute(root, rename.newDeclaration.Text(), &existing);
    if (hr == S_OK) continue;
    hr = WriteAttribute(root, rename.newDeclaration.Text(), rename.uri.Text());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DeclareDeltaOnlyNamespaces(IXMLDOMElement* baseRoot, IXMLDOMElement* deltaRoot) {
  CNamespaceTable base;
  CNamespaceTable delta;
  HRESULT hr = CollectNamespaces(base, baseRoot);
  if (SUCCEEDED(hr)) hr = CollectNamespaces(delta, deltaRoot);
  if (FAILED(hr)) return hr;
  for (std::size_t i = 0; i < delta.Count(); ++i) {
    const NamespaceEntry& entry = delta.At(i);
    if (base.FindByUri(entry.uri.Text(), nullptr) == MERGE_FOUND) continue;
    // Never rebind a prefix of the base (reconciliation has already moved a
    // clashing delta prefix, so this is only a safeguard).
    if (base.FindByDeclaration(entry.declaration.Text(), nullptr) == MERGE_FOUND) continue;
    hr = WriteAttribute(baseRoot, entry.declaration.Text(), entry.uri.Text());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ReconcileNamespaces(IXMLDOMDocument2* baseDom, IXMLDOMDocument2* deltaDom) {
  CComPtr<IXMLDOMElement> baseRoot;
  CComPtr<IXMLDOMElement> deltaRoot;
  HRESULT hr = FindTicketRoot(baseDom, &baseRoot);
  if (SUCCEEDED(hr)) hr = FindTicketRoot(deltaDom, &deltaRoot);
  if (FAILED(hr)) return hr;

  CNamespaceTable base;
  CNamespaceTable delta;
  hr = CollectNamespaces(base, baseRoot);
  if (SUCCEEDED(hr)) hr = CollectNamespaces(delta, deltaRoot);
  if (SUCCEEDED(hr)) hr = ReserveCanonicalPrefixes(baseRoot, base);
  if (SUCCEEDED(hr)) hr = ReserveCanonicalPrefixes(deltaRoot, delta);
  if (FAILED(hr)) return hr;

  CPrefixRenameList renames;
  hr = MatchNamespaces(base, delta, &renames);
  if (SUCCEEDED(hr)) hr = ApplyRenames(deltaRoot, renames);
  if (SUCCEEDED(hr)) hr = DeclareRenamed(baseRoot, renames);
  if (SUCCEEDED(hr)) hr = DeclareDeltaOnlyNamespaces(baseRoot, deltaRoot);
  return FAILED(hr) ? hr : S_OK;
}
