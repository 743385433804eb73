#pragma once
// The pieces every step of the print-ticket merge shares: the merge status
// codes, the classification of Print Schema elements, and
// CMergeTicketDocument, the ticket document the merge builds over each DOM it
// works on, which turns a delta element into the path of its counterpart in
// the base and looks that path up.
//
// Paths are XPath location paths from the root, one child step a level:
//
//   /psf:PrintTicket/psf:Feature[@name = "qxdm:F"]/psf:Option[@name="qxdm:ON"]
//
// written with the document's own framework prefix. Names are compared as
// attribute text, so the merge first brings the delta's prefixes in line with
// the base's (merge_namespaces.h).

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/printticket/ticket_document.h"

// Status codes of the merge: positive, so every caller treats them as success.
inline constexpr HRESULT MERGE_FOUND = MakeHResult(0x60000001u);      // the path selects a node
inline constexpr HRESULT MERGE_NOT_FOUND = MakeHResult(0x60000002u);  // it selects nothing
inline constexpr HRESULT MERGE_SAME = MakeHResult(0x60000010u);       // two values are equal
inline constexpr HRESULT MERGE_DIFFERENT = MakeHResult(0x60000020u);  // two values differ

// The Print Schema role of an element, from its local name.
enum ElementKind : LONG {
  ElementOther = 0,  // anything else: other elements, text, comments, instructions
  ElementFeature = 1,
  ElementParameterInit = 2,
  ElementProperty = 3,
  ElementOption = 4,
  ElementValue = 5,
  ElementScoredProperty = 6,
  ElementParameterRef = 7,
};

// Exact, case-sensitive comparison with the seven Print Schema names.
ElementKind ClassifyElement(LPCWSTR localName);
// The kind of a node: an element's by its local name, ElementOther for any
// node that is not an element (a processing instruction named like an
// element included).
HRESULT ClassifyNode(IXMLDOMNode* node, ElementKind* kind);
// The local name of a Print Schema kind ("Feature", ...); null for ElementOther.
LPCWSTR ElementLocalName(ElementKind kind);

class CMergeTicketDocument : public CTicketDocument {
 public:
  // Runs the namespace discovery of CTicketDocument (which may declare the
  // private namespaces on the root) and makes the step templates. Throws
  // CXDException as CTicketDocument does.
  explicit CMergeTicketDocument(IXMLDOMDocument2* dom);

  // Appends to path the child step that selects an element of that kind and
  // name: features, parameter definitions and properties with the query
  // templates of CTicketXPath; options, scored properties and parameter
  // references with the predicate written without blanks; values without a
  // name. Names come from tickets: they are compared as strings, never read
  // as XPath, whatever quotes they hold. An option, value or parameter
  // reference without a name selects the first of its kind. E_INVALIDARG for
  // a feature, parameter definition, property or scored property without a
  // name.
  HRESULT AppendStep(LPCWSTR name, ElementKind kind, CWideBuffer& path) const;
  // MERGE_FOUND (with the node, when node is not null) or MERGE_NOT_FOUND.
  // A path that does not compile is returned as the selection's failure: the
  // merge must never go on as if a node had been found, nor place a copy of
  // what it could not look up. (AppendStep writes every name as a string
  // literal, so no name of a ticket makes such a path.)
  HRESULT FindInDoc(LPCWSTR path, IXMLDOMNode** node);
  // The document element, fw + "PrintTicket"; S_FALSE when there is none.
  HRESULT FindPrintTicketRoot(IXMLDOMNode** root);
  // The "name" attribute of an element; S_FALSE and null when it has none.
  HRESULT GetNameAttribute(IXMLDOMNode* node, CSysString* name);
  // Detaches a node the merge found from its parent (RemoveFromParent), but
  // never the ticket's root: E_FAIL for a node whose parent is not an
  // element. A merge that would take the whole ticket away has gone wrong
  // and must fail, not write an empty document as a success.
  HRESULT RemoveSetting(IXMLDOMNode* node);

 private:
  CWideBuffer optionPath_;
  CWideBuffer parameterRefPath_;
  CWideBuffer valuePath_;
  CWideBuffer scoredPropertyPath_;
};

// "/" followed by the root's node name, the path every walk starts from.
HRESULT MakeRootPath(IXMLDOMNode* root, CWideBuffer& path);
