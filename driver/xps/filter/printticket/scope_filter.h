#pragma once
// Cutting a merged ticket down to the scope of the level it is for: a page's
// ticket holds no job-wide or document-wide settings, a document's no
// job-wide ones.
//
// A setting's scope is read from its keyword, as the Print Schema names them:
// psk:JobCopiesAllDocuments is job-wide, psk:DocumentCollate document-wide,
// psk:PageMediaSize per page. The test is a substring test on ":Job" and
// ":Document" after the first character, so a private keyword holding ":Job"
// anywhere goes as well.

#include "driver/xps/filter/printticket/merge_ticket_document.h"

// The merge scopes: the numbers of the print-ticket levels.
inline constexpr LONG kScopePage = 0;
inline constexpr LONG kScopeDocument = 1;
inline constexpr LONG kScopeJob = 2;

class CScopedTicketDocument : public CMergeTicketDocument {
 public:
  // Throws CXDException as CTicketDocument does.
  explicit CScopedTicketDocument(IXMLDOMDocument2* dom) : CMergeTicketDocument(dom) {}

  // Removes, at any depth, the elements whose name is outside scope. Page
  // scope removes job and document settings, document scope job settings;
  // job scope and any other number remove nothing. The first failure is
  // returned (the walk stops there): a ticket that was only partly cut down
  // must not pass for one of its scope.
  HRESULT FilterScope(LONG scope);

  // Whether a setting of that name stays in the current scope.
  bool KeepForScope(LPCWSTR name) const;

 private:
  HRESULT FilterChildren(IXMLDOMNode* node, LPCWSTR path);
  HRESULT FilterNode(IXMLDOMNode* node, LPCWSTR parentPath, LONG* removed);

  // 0 no filtering, 2 document scope, 3 page scope.
  LONG scopeMode_ = 0;
};
