#pragma once
// MergePrintTicket: the filter's own print-ticket merge. Merges a delta
// ticket (a part's own ticket) into a base ticket (the effective ticket of the
// level above), cuts the result down to the scope of the delta's level, and
// writes it as UTF-8 XML.
//
//   base stream ──parse──┐
//                        ├─ classify ─ reconcile ─ walk ─ scope ─ write ──► result stream
//   delta stream ─parse──┘   (namespaces)  (merge)  (filter)
//
// Called by the print-ticket stack for every part that carries a ticket; each
// call builds and releases its own documents. No exception leaves it.

#include "platform/com/comptr.h"
#include "platform/com/stream.h"
#include "platform/xml/dom.h"

// What a merge has to work with. A ticket has content when its root element
// has child nodes.
enum MergeInputCase : LONG {
  MergeBoth = 0,       // both have content: a real merge
  MergeDeltaOnly = 1,  // the delta is the result
  MergeBaseOnly = 2,   // the base is the result
  MergeNeither = 3,    // the base is the result, written without scope filtering
};

// scope: 0 page, 1 document, 2 job (the print-ticket levels); see
// scope_filter.h for what each removes. Returns S_PT_NO_CONFLICT with the
// result written from the start of resultStream, E_PRINTTICKET_FORMAT when
// the base does not parse, E_DELTA_PRINTTICKET_FORMAT when the delta does
// not, E_POINTER for a null stream, or the failure of a later step (E_FAIL
// for a ticket without a prefixed PrintTicket root, or one written with the
// qx or qxdm prefix, or one whose framework namespace is only the default).
// On any failure nothing is written. message (may be null) receives, when a
// ticket is not well-formed, the parser's complaint in the form
// "MergePrintTicket IXMLDOMParseError: (ErrCode)<hex> (Reason)<reason>\n";
// otherwise it is null. The caller frees it.
HRESULT MergePrintTicket(IStream* baseStream, IStream* deltaStream, LONG scope, IStream* resultStream, BSTR* message);

// Parses a ticket from the start of stream into a new DOM (white space not
// preserved). E_FAIL for a ticket that does not parse, with the message (when
// not null) set if the parser says why; a failing stream's own code otherwise.
HRESULT ParseTicketStream(IStream* stream, IXMLDOMDocument2** dom, BSTR* message);

// Writes the document's XML from the start of stream, as UTF-8 without a
// byte-order mark, in one Write.
HRESULT WriteTicketStream(IXMLDOMDocument2* dom, IStream* stream);

// Which tickets have content. E_FAIL when either has no ticket root.
HRESULT ClassifyMergeInputs(IXMLDOMDocument2* baseDom, IXMLDOMDocument2* deltaDom, MergeInputCase* inputCase);
