#pragma once
// CPrintTicketStack: the effective print tickets of the job, the current
// document and the current page, each its level's own ticket merged into the
// effective ticket of the level above, with the per-user default ticket
// beneath them all.
//
//   user ticket ─► job ticket ─► document ticket ─► page ticket   (effective)
//                      ▲               ▲                 ▲
//              sequence's ticket  document's ticket  page's ticket (own)
//
// A member of the filter base: prepared once per run from the pipeline's
// property bag (SetUserTicket), brought up to date by the hooks as the
// sequence, each document and each page arrive (EnterJob, EnterDocument,
// EnterPage), and asked by the page flow whether any level's own ticket named
// a feature (IsFeatureRequested) and for a level's effective ticket
// (GetEffectiveTicket). Used on the StartOperation thread only.
//
// Every DOM is an IXMLDOMDocument2 of a DOMDocument60 held with a reference.
// Effective tickets are read-only to everyone: a level without a ticket of
// its own shares the DOM of the level above instead of a copy, so every page
// of a document without page tickets answers the same object, and callers
// may recognise a ticket by its identity. A part's ticket is read once, as
// bytes; the merge of the same bytes into the same ticket above is
// remembered (a few entries), so pages that carry identical tickets share
// one merged DOM too.

#include <deque>
#include <string>

#include "platform/com/comptr.h"
#include "platform/com/stream.h"
#include "platform/pipeline/streams.h"
#include "platform/pipeline/xps_parts.h"
#include "platform/xml/dom.h"

// The levels, numbered as the scopes of the print-ticket merge.
enum TicketLevel : LONG {
  TicketLevelPage = 0,
  TicketLevelDocument = 1,
  TicketLevelJob = 2,
};

class CPrintTicketStack {
 public:
  CPrintTicketStack() = default;
  // Releases the DOMs in the order page part, document part, job part, page,
  // document, job, user.
  virtual ~CPrintTicketStack();
  CPrintTicketStack(const CPrintTicketStack&) = delete;
  CPrintTicketStack& operator=(const CPrintTicketStack&) = delete;

  // Loads the per-user default ticket from a seekable view of stream; the
  // effective tickets of every level are dropped first. E_POINTER for a null
  // stream, E_INVALIDARG for an empty printer name (used for nothing else),
  // E_FAIL for a ticket that does not parse.
  HRESULT SetUserTicket(IPrintReadStream* stream, LPCWSTR printerName);

  // Bring a level up to date with the part that opens it: the part's own
  // ticket is kept and merged into the level above; a part without a ticket
  // makes the level the level above (lower levels are dropped). A failure
  // keeps the level's previous effective ticket and is returned.
  HRESULT EnterJob(IFixedDocumentSequence* sequence);
  HRESULT EnterDocument(IFixedDocument* document);
  HRESULT EnterPage(IFixedPage* page);

  // Makes sure the job ticket exists, then for the document and page levels
  // the document ticket, then for the page the page ticket, each missing one
  // taken from the level above. E_PENDING without a user ticket.
  HRESULT EnsureLevels(TicketLevel level);
  // The level's effective ticket (EnsureLevels first), without an added
  // reference: it stays alive until that level changes. The caller must not
  // change it: it may be shared with other levels. E_FAIL for another level
  // number.
  HRESULT GetEffectiveTicket(TicketLevel level, IXMLDOMDocument2** ticket);
  // Whether the own ticket of this level, or of any level tested before,
  // selected an option of feature keyword (a bare keyword such as
  // "PageQXdmWatermark"). Sticky: once a level named it, it stays requested
  // for the rest of the job. requested may be null. E_INVALIDARG for another
  // level number (the answer is still written); an empty keyword does
  // nothing.
  HRESULT IsFeatureRequested(LPCWSTR keyword, TicketLevel level, BOOL* requested);
  // Why the ticket that the last SetUserTicket or Enter call loaded does not
  // parse ("the print ticket NAME does not parse: REASON AT LINE, COLUMN"
  // for a part's ticket, the parser's reason for the user ticket); empty
  // when that call met no such fault. For the reason a failed run gives.
  const std::u16string& ParseFault() const { return parseFault_; }
  // Drops the page ticket; for the document and job levels the document
  // ticket too; for the job level the job ticket too.
  void ClearLevels(TicketLevel level);

  // Parses a ticket from the start of a seekable stream into a new DOM;
  // fault, when given, receives the parser's reason for one that does not
  // parse.
  static HRESULT LoadTicket(IStream* stream, IXMLDOMDocument2** ticket, std::u16string* fault = nullptr);
  // A copy of a DOM, made by writing it out and parsing it again.
  static HRESULT CopyTicket(IXMLDOMDocument2* source, IXMLDOMDocument2** copy);

  // Merges the stack remembers.
  static constexpr size_t kRememberedMerges = 8;

 private:
  // One level's fields.
  struct Level {
    CComPtr<IXMLDOMDocument2>* effective;
    CComPtr<IXMLDOMDocument2>* own;
    ULONG rank;  // for IsFeatureRequested: page 1, document 2, job 3
  };
  bool GetLevel(TicketLevel level, Level* fields);
  // One merge of a part's ticket into the effective ticket above it.
  struct Merge {
    TicketLevel level;
    CComPtr<IXMLDOMDocument2> parent;  // held, so that its address stays its own
    std::string bytes;                 // the part's ticket as read
    CComPtr<IXMLDOMDocument2> own;     // those bytes, white space preserved
    CComPtr<IXMLDOMDocument2> merged;
  };

  template <typename Part>
  HRESULT EnterLevel(TicketLevel level, Part* part);
  IXMLDOMDocument2* ParentOf(TicketLevel level) const;
  HRESULT MergeBytes(TicketLevel level, IXMLDOMDocument2* parent, std::string bytes, Merge* merge);

  CComPtr<IXMLDOMDocument2> userTicket_;
  CComPtr<IXMLDOMDocument2> jobTicket_;
  CComPtr<IXMLDOMDocument2> documentTicket_;
  CComPtr<IXMLDOMDocument2> pageTicket_;
  CComPtr<IXMLDOMDocument2> jobPartTicket_;
  CComPtr<IXMLDOMDocument2> documentPartTicket_;
  CComPtr<IXMLDOMDocument2> pagePartTicket_;
  // 0 until a level's own ticket named the feature; then the highest rank
  // that did. Never lowered.
  ULONG featureRank_ = 0;
  // The latest merges, newest last.
  std::deque<Merge> merges_;
  std::u16string parseFault_;
};
