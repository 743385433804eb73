#pragma once
// The namespace declarations of a ticket's root as a table, and the plan of
// prefix renames that makes one ticket's declarations agree with another's.
//
// Entries keep their order and are addressed by index from 0. Lookups are
// exact and case-sensitive and give the merge's status codes: MERGE_FOUND
// with the index of the first match, or MERGE_NOT_FOUND. Adding an entry
// that cannot be allocated gives E_OUTOFMEMORY.

#include <cstddef>
#include <vector>

#include "driver/xps/filter/common/sys_string.h"

// One declaration: its attribute name ("xmlns:psk") and its URI.
struct NamespaceEntry {
  CSysString declaration;
  CSysString uri;
};

class CNamespaceTable {
 public:
  HRESULT Append(LPCWSTR declaration, LPCWSTR uri);
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  const NamespaceEntry& At(std::size_t index) const { return entries_[index]; }
  // Gives entry index a new declaration (its URI stays).
  HRESULT SetDeclaration(std::size_t index, LPCWSTR declaration);

  HRESULT FindByDeclaration(LPCWSTR declaration, std::size_t* index) const;
  HRESULT FindByUri(LPCWSTR uri, std::size_t* index) const;

 private:
  HRESULT FindBy(CSysString NamespaceEntry::*field, LPCWSTR text, std::size_t* index) const;

  std::vector<NamespaceEntry> entries_;
};

// One planned rename: the declaration oldDeclaration of uri becomes
// newDeclaration, and every name written with the old prefix follows.
struct PrefixRename {
  CSysString oldDeclaration;
  CSysString newDeclaration;
  CSysString uri;
};

class CPrefixRenameList {
 public:
  HRESULT Append(LPCWSTR oldDeclaration, LPCWSTR newDeclaration, LPCWSTR uri);
  std::size_t Count() const { return renames_.size(); }
  const PrefixRename& At(std::size_t index) const { return renames_[index]; }

 private:
  std::vector<PrefixRename> renames_;
};

// Plans the renames that make table adjusted agree with table target, entry
// by entry of adjusted:
// - the framework namespace is skipped: each ticket keeps its own prefix;
// - a namespace target declares under another prefix takes target's prefix;
// - a namespace target lacks, whose prefix target uses for another namespace,
//   moves to a fresh prefix (MakeFreshPrefix), also written into adjusted;
// - anything else stays.
HRESULT MatchNamespaces(const CNamespaceTable& target, CNamespaceTable& adjusted, CPrefixRenameList* renames);

// The first of "xmlns:ns0000", "xmlns:ns0001", ... (at least four upper-case
// hexadecimal digits) that neither table declares; it replaces the
// declaration of entry index of adjusted, so a second clash in the same plan
// gets the next one. E_FAIL when all 65535 candidates are taken: a ticket
// with that many declarations is not one to merge.
HRESULT MakeFreshPrefix(CNamespaceTable& adjusted, std::size_t index, const CNamespaceTable& target,
                        CSysString* declaration);
