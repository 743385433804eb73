/*
 * Holds a ticket root's namespace declarations as an ordered table and plans the prefix renames
 * between two such tables. MatchNamespaces walks each entry of the adjusted table, looks its URI
 * and then its declaration up in the target, and records renames in a CPrefixRenameList. On a
 * prefix clash, MakeFreshPrefix picks an unused "nsXXXX" declaration and writes it back into the
 * adjusted table, so later entries of the same plan see it. Appends go through AppendEntry, which
 * turns an allocation failure into E_OUTOFMEMORY.
 */
#include "driver/xps/filter/printticket/namespace_table.h"

#include <new>
#include <utility>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"

namespace {

// Candidates run from 0 to 0xFFFE inclusive, 65535 of them; "%.4X" pads to four digits, so the
// last one is "xmlns:nsFFFE".
constexpr unsigned kLastFreshNumber = 0xFFFE;

template <typename Entry>
HRESULT AppendEntry(std::vector<Entry>& entries, Entry&& entry) {
  try {
    entries.push_back(std::move(entry));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT CNamespaceTable::Append(LPCWSTR declaration, LPCWSTR uri) {
  NamespaceEntry entry;
  // Both strings are copied before the entry joins the table, so a failed copy leaves the table
  // unchanged.
  HRESULT hr = entry.declaration.AssignCopy(declaration);
  if (SUCCEEDED(hr)) hr = entry.uri.AssignCopy(uri);
  if (FAILED(hr)) return hr;
  return AppendEntry(entries_, std::move(entry));
}

HRESULT CNamespaceTable::SetDeclaration(std::size_t index, LPCWSTR declaration) {
  if (index >= entries_.size()) return E_INVALIDARG;
  return entries_[index].declaration.AssignCopy(declaration);
}

HRESULT CNamespaceTable::FindBy(CSysString NamespaceEntry::*field, LPCWSTR text, std::size_t* index) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The pointer to member picks the field compared; the first match wins, so of two entries with
    // the same URI the earlier is found.
    if (!WideEquals((entries_[i].*field).Text(), text)) continue;
    if (index) *index = i;
    return MERGE_FOUND;
  }
  return MERGE_NOT_FOUND;
}

HRESULT CNamespaceTable::FindByDeclaration(LPCWSTR declaration, std::size_t* index) const {
  return FindBy(&NamespaceEntry::declaration, declaration, index);
}

HRESULT CNamespaceTable::FindByUri(LPCWSTR uri, std::size_t* index) const {
  return FindBy(&NamespaceEntry::uri, uri, index);
}

HRESULT CPrefixRenameList::Append(LPCWSTR oldDeclaration, LPCWSTR newDeclaration, LPCWSTR uri) {
  PrefixRename rename;
  HRESULT hr = rename.oldDeclaration.AssignCopy(oldDeclaration);
  if (SUCCEEDED(hr)) hr = rename.newDeclaration.AssignCopy(newDeclaration);
  if (SUCCEEDED(hr)) hr = rename.uri.AssignCopy(uri);
  if (FAILED(hr)) return hr;
  return AppendEntry(renames_, std::move(rename));
}

HRESULT MatchNamespaces(const CNamespaceTable& target, CNamespaceTable& adjusted, CPrefixRenameList* renames) {
  if (!renames) return E_POINTER;
  for (std::size_t i = 0; i < adjusted.Count(); ++i) {
    LPCWSTR declaration = adjusted.At(i).declaration.Text();
    LPCWSTR uri = adjusted.At(i).uri.Text();
    if (WideEquals(uri, kFrameworkNamespaceUri)) continue;

    std::size_t found = 0;
    HRESULT hr = S_OK;
    // The URI lookup comes first: a namespace the target has takes the target's prefix even when
    // its own prefix also clashes, e.g. adjusted "xmlns:a" and target "xmlns:psk" for one URI plan
    // a rename of a to psk. Such a rename is not written back into adjusted.
    if (target.FindByUri(uri, &found) == MERGE_FOUND) {
      LPCWSTR targetDeclaration = target.At(found).declaration.Text();
      if (!WideEquals(targetDeclaration, declaration)) hr = renames->Append(declaration, targetDeclaration, uri);
    } else if (target.FindByDeclaration(declaration, nullptr) == MERGE_FOUND) {
      // Keep the old declaration: MakeFreshPrefix overwrites the entry.
      CSysString old;
      CSysString fresh;
      hr = old.AssignCopy(declaration);
      if (SUCCEEDED(hr)) hr = MakeFreshPrefix(adjusted, i, target, &fresh);
      if (SUCCEEDED(hr)) hr = renames->Append(old.Text(), fresh.Text(), adjusted.At(i).uri.Text());
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MakeFreshPrefix(CNamespaceTable& adjusted, std::size_t index, const CNamespaceTable& target,
                        CSysString* declaration) {
  if (!declaration) return E_POINTER;
  try {
    CWideBuffer candidate;
    for (unsigned number = 0; number <= kLastFreshNumber; ++number) {
      // Each candidate is checked against both tables, adjusted's entry index included: if both
      // declare xmlns:ns0000, xmlns:ns0001 is the one taken.
      candidate.Format(u"xmlns:ns%.4X", number);
      if (adjusted.FindByDeclaration(candidate.Text(), nullptr) == MERGE_FOUND ||
          target.FindByDeclaration(candidate.Text(), nullptr) == MERGE_FOUND) {
        continue;
      }
      HRESULT hr = adjusted.SetDeclaration(index, candidate.Text());
      if (SUCCEEDED(hr)) hr = declaration->AssignCopy(candidate.Text());
      return hr;
    }
    return E_FAIL;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}
