#pragma once
// Namespace reconciliation before a merge: brings the namespace declarations
// on the roots of a base and a delta ticket into line, so that the merge walk
// can compare and copy Print Schema names as plain text.
//
// Afterwards:
// - a namespace both tickets declare is written with the base's prefix in
//   both (the framework namespace aside: each ticket keeps its own prefix,
//   and copied elements take the base's). When the delta's framework prefix
//   is the base's prefix for another namespace, the delta's names of that
//   namespace take it as text while the delta's root keeps its framework
//   binding: the delta is only read as text from then on;
// - a delta prefix the base uses for another namespace has moved, in the
//   delta, to a fresh "nsXXXX" prefix that the base root declares too;
// - a namespace only the delta declares is declared on the base root under
//   the delta's prefix, so that the names the walk copies into the base keep
//   their meaning there;
// - neither ticket uses "qx" or "qxdm" for anything but the private keyword
//   and devmode namespaces, so that the ticket documents can declare those
//   under their canonical prefixes when a ticket lacks them (a ticket whose
//   framework holds one of them gets the private namespace under a fresh
//   prefix instead).
// The base keeps every prefix it had. Each step's failure ends the
// reconciliation; the documents may then be partly rewritten (the merge then
// writes nothing).

#include "driver/xps/filter/printticket/namespace_table.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

// The ticket's root: the first child of the document whose name holds
// ":PrintTicket" after its first character, with a reference for the caller. E_FAIL when a child is named
// qx:PrintTicket or qxdm:PrintTicket (those prefixes belong to the private
// namespaces), or when no child qualifies (an unprefixed root included).
HRESULT FindTicketRoot(IXMLDOMDocument2* dom, IXMLDOMElement** root);

// Clears table and enters every "xmlns:" declaration of root, in order (a
// default namespace declaration is not entered).
HRESULT CollectNamespaces(CNamespaceTable& table, IXMLDOMElement* root);

// Frees "qx" and "qxdm" for the private namespace each is meant for, when the
// document lacks that namespace: a prefix the document uses for another
// namespace moves to a fresh one. A canonical prefix held by the framework
// namespace stays (elements carry it); the missing private namespace is then
// declared under a fresh prefix, so that nothing is declared under the
// canonical one later. The table shows the new state afterwards.
HRESULT ReserveCanonicalPrefixes(IXMLDOMElement* root, CNamespaceTable& table);

// Declares on root each new prefix of the plan that root does not declare.
HRESULT DeclareRenamed(IXMLDOMElement* root, const CPrefixRenameList& renames);

// Declares on the base root every namespace of the delta root that the base
// declares neither by URI nor by prefix.
HRESULT DeclareDeltaOnlyNamespaces(IXMLDOMElement* baseRoot, IXMLDOMElement* deltaRoot);

// The whole reconciliation, as the merge runs it before its walk.
HRESULT ReconcileNamespaces(IXMLDOMDocument2* baseDom, IXMLDOMDocument2* deltaDom);
