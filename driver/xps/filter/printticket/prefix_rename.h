#pragma once
// Carrying out a plan of prefix renames (namespace_table.h) on one ticket:
// the declarations on its root and every qualified name written as text in
// its Print Schema elements.
//
// Print Schema names live in text the XML parser does not interpret: the
// name attribute of an element (name="psk:PageMediaSize"), the text of a
// Value typed as a QName (psk:ISOA4), and the type attribute itself
// (xsi:type="xsd:QName"). Renaming a prefix therefore means rewriting those
// texts, and the name of the type attribute, which is a real qualified name.
//
// Two rules keep a rename from corrupting names:
// - only the prefix a name starts with is rewritten, never the same letters
//   inside another prefix (renaming a: must leave psa:Thing alone);
// - the renames of one plan apply at the same time, so a plan that swaps two
//   prefixes (a: to b: and b: to a:) does not fold both into one.

#include <vector>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/printticket/namespace_table.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

// The prefixes of a rename plan, each with its colon ("ns0000:" to "psk:").
class CPrefixMap {
 public:
  // E_FAIL when a declaration of the plan is not an "xmlns:" one.
  HRESULT Build(const CPrefixRenameList& renames);

  // The renamed form of a qualified name, when it starts (after any leading
  // white space) with one of the old prefixes: S_OK with the new text, or
  // S_FALSE when the text does not change.
  HRESULT Rename(LPCWSTR qname, CSysString* renamed) const;

  bool IsEmpty() const { return pairs_.empty(); }

 private:
  struct Pair {
    CSysString oldPrefix;
    CSysString newPrefix;
  };
  std::vector<Pair> pairs_;
};

// Carries out the plan on the document whose root is root: every old
// declaration is removed from the root, every new one set there with its
// URI, then the names in the root's Print Schema descendants are rewritten.
// A new prefix the root binds to the framework namespace keeps that binding
// (the elements carry it): the names move to it as text all the same, which
// is how the merge compares and copies them.
// The first failure ends it; the document may then be partly rewritten.
HRESULT ApplyRenames(IXMLDOMElement* root, const CPrefixRenameList& renames);

// Rewrites the names of node's children and their subtrees, children first.
// A subtree whose top element is not a Print Schema element is left alone.
HRESULT RenameChildren(IXMLDOMNode* node, const CPrefixMap& map);
HRESULT RenameInSubtree(IXMLDOMNode* node, const CPrefixMap& map);
