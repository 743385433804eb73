#include "driver/xps/filter/filters/watermark/watermark_filter.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/fixed_page_rewrite.h"
#include "driver/xps/filter/filters/watermark/page_root.h"
#include "driver/xps/filter/printticket/orientation_resolution.h"
#include "driver/xps/filter/printticket/ticket_document.h"

namespace {

// The feature whose presence in any level's own ticket asks for watermarks.
constexpr char16_t kWatermarkFeature[] = u"PageQXdmWatermark";

// Failures that no page may be sent past: the run itself is broken.
bool IsFatal(HRESULT hr) {
  return hr == E_NOTIMPL || hr == E_POINTER || hr == E_UNEXPECTED || hr == E_HANDLE || hr == E_OUTOFMEMORY;
}

// A fatal code passes; every other result, success or failure, becomes
// S_FALSE: the part goes on as it was.
HRESULT KeepOnlyFatal(HRESULT hr) { return IsFatal(hr) ? hr : S_FALSE; }

}  // namespace

CWatermarkFilter::CWatermarkFilter() = default;

CWatermarkFilter::~CWatermarkFilter() = default;

HRESULT CWatermarkFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = WithTicketFault(TicketStack().EnterJob(sequence));
  BOOL requested = FALSE;
  if (SUCCEEDED(hr)) hr = TicketStack().IsFeatureRequested(kWatermarkFeature, TicketLevelJob, &requested);
  if (SUCCEEDED(hr)) hr = ReadJobResolution();
  if (FAILED(hr)) return hr;
  return Consumer()->SendFixedDocumentSequence(sequence);
}

HRESULT CWatermarkFilter::ReadJobResolution() {
  IXMLDOMDocument2* ticket = nullptr;
  const HRESULT hr = TicketStack().GetEffectiveTicket(TicketLevelJob, &ticket);
  if (FAILED(hr)) return hr;
  const HRESULT read = GuardedCall([&] {
    CPrintTicketDocument document(ticket);
    return ReadResolution(document, &jobResolutionIndex_);
  });
  return IsFatal(read) ? read : S_OK;
}

HRESULT CWatermarkFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  HRESULT hr = WithTicketFault(TicketStack().EnterDocument(document));
  BOOL requested = FALSE;
  if (SUCCEEDED(hr)) hr = TicketStack().IsFeatureRequested(kWatermarkFeature, TicketLevelDocument, &requested);
  if (FAILED(hr)) return hr;
  firstPage_ = true;
  return Consumer()->SendFixedDocument(document);
}

HRESULT CWatermarkFilter::OnFixedPage(IFixedPage* page) {
  HRESULT hr = E_POINTER;
  bool parseBegun = false;
  const char16_t* failedStep = u"";
  std::u16string parseFault;
  if (page) {
    CWatermark* watermark = nullptr;
    CEarlierMarks earlierMarks;
    hr = PreparePageWatermark(page, &watermark, &earlierMarks, &failedStep);
    if (SUCCEEDED(hr) && (watermark || !earlierMarks.Empty())) {
      hr = RewriteFixedPage(page, watermark, earlierMarks.Empty() ? nullptr : &earlierMarks, &parseBegun,
                            &parseFault);
      failedStep = watermark ? u"rewriting the page with its watermark" : u"taking the earlier watermark out";
    }
    firstPage_ = false;
  }
  // Before the parse, only a fatal failure stops the page; from the parse on,
  // a failure means the page's new markup is incomplete.
  if (!parseBegun) hr = KeepOnlyFatal(hr);
  if (FAILED(hr)) {
    ExplainFailure(parseFault.empty() ? failedStep : parseFault);
    return hr;
  }
  return Consumer()->SendFixedPage(page);
}

HRESULT CWatermarkFilter::PreparePageWatermark(IFixedPage* page, CWatermark** watermark, CEarlierMarks* earlierMarks,
                                               const char16_t** failedStep) {
  *failedStep = u"reading the page's print ticket";
  HRESULT hr = TicketStack().EnterPage(page);
  if (FAILED(hr)) return hr;
  BOOL requested = FALSE;
  hr = TicketStack().IsFeatureRequested(kWatermarkFeature, TicketLevelPage, &requested);
  if (FAILED(hr) || !requested) return hr;
  IXMLDOMDocument2* ticket = nullptr;
  if (FAILED(TicketStack().GetEffectiveTicket(TicketLevelPage, &ticket)) || !ticket) return E_FAIL;
  // The page's root is read only for a page that gets a mark: its language
  // is part of what the mark is known by, and its namespace decides the
  // namespaces of the mark's dictionary.
  PageRoot root;
  if (marks_.DrawsOnPage(ticket, firstPage_)) {
    *failedStep = u"reading the page's root element";
    hr = ReadPageRoot(page, &root);
    if (IsFatal(hr)) return hr;
    // Markup that cannot be read this far fails the rewrite below, which
    // reports it as it reports any page it cannot read; until then the page
    // counts as one of the original flavour, in no language of its own.
  }
  *failedStep = u"making the watermark from the page's settings";
  CWatermark* mark = nullptr;
  const HRESULT made = marks_.GetPageWatermark(ticket, firstPage_, root.language.c_str(), &mark);
  if (IsFatal(made)) return made;
  if (marks_.ClearsEarlierMarks(ticket)) {
    *failedStep = u"reading the page's earlier watermark";
    hr = earlierMarks->Find(page, markDictionaries_);
    if (FAILED(hr)) return hr;
  }
  // Without a mark of its own the page is rewritten only to lose its
  // earlier ones.
  if (FAILED(made) || !mark) return earlierMarks->Empty() ? made : S_OK;
  *failedStep = u"writing the watermark's font and resource parts";
  hr = mark->WriteResources(Consumer(), page, &resourceCache_, MarkupNamespacesOfPage(root.namespaceUri.c_str()));
  if (SUCCEEDED(hr)) *watermark = mark;
  return hr;
}
