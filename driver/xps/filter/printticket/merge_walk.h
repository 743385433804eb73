#pragma once
// The merge walk: carries each element of a delta ticket into the base
// ticket according to its Print Schema role, changing the base in place.
//
// - A feature, property, parameter definition, scored property or value the
//   base lacks is copied in, whole, under its counterpart's parent.
// - An option (or parameter reference) the base's element lacks replaces the
//   base's option (reference) of that element; the copy comes after the
//   element's other children.
// - A value whose text or type differs from the base's replaces it.
// - What already agrees is left alone; elements of no Print Schema role are
//   ignored with everything below them.
//
// Children are merged before their parent. A child that finds no place in
// the base (MERGE_NOT_FOUND) stops its siblings and makes its parent place
// itself whole one level higher: a delta feature the base lacks is copied
// complete under the base root, and so is a feature whose base counterpart
// has no option to replace.
//
// The delta must have been reconciled with the base (merge_namespaces.h):
// names are compared as text.

#include "driver/xps/filter/printticket/merge_ticket_document.h"

// The whole walk. Builds a merge document over the delta (which may declare
// the private namespaces on the delta's root). Returns a failure or a
// non-negative code: a walk ending in MERGE_NOT_FOUND or MERGE_SAME is a
// successful merge. On failure the base may be partly merged.
HRESULT MergeDeltaInto(CMergeTicketDocument& baseDoc, IXMLDOMDocument2* deltaDom);

// MERGE_DIFFERENT when the two values' texts differ (exact, case-sensitive)
// or their type attributes do (read under the base's schema-instance prefix;
// both absent counts as equal); MERGE_SAME otherwise.
HRESULT CompareValues(CMergeTicketDocument& baseDoc, IXMLDOMNode* baseValue, IXMLDOMNode* deltaValue);

// Appends to baseParent a copy of the delta element and of its Print Schema
// descendants, every element named with the base's framework prefix, every
// attribute copied as text. Nodes of no Print Schema role are not copied; a
// node of that kind given here copies nothing and succeeds. The first
// failure is returned: a copy that lost part of its subtree must not pass for
// a merge.
HRESULT CopyNodeInto(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, IXMLDOMNode* baseParent);
