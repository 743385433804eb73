/*
 * Builds a scripted XPS job on a fake pipeline, runs CWatermarkFilter over it, and lets tests look
 * at what came out. The constructor adds each document and then its pages to the pipeline's
 * provider, with optional tickets and per-page markup. Run starts a new filter on that pipeline.
 * RewrittenPages, SentMarkup, NewParts and Sent then read the pages' write streams and the
 * consumer's records, so their answers only mean something after Run.
 */
#include "tests/driver/xps/filter/filters/watermark/flow/watermark_job.h"

#include "driver/xps/filter/filters/watermark/watermark_filter.h"
#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"

// The markup every page gets unless the script gives it its own. The root's xml:lang is en-US, and
// the Glyphs text holds escaped entities, so a rewrite must keep them intact.
const char kSamplePage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<FixedPage Width=\"793.76\" Height=\"1122.56\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" xml:lang=\"en-US\">\n"
    "  <FixedPage.Resources>\n    <ResourceDictionary>\n"
    "      <SolidColorBrush x:Key=\"Ink\" Color=\"#FF202020\" />\n"
    "    </ResourceDictionary>\n  </FixedPage.Resources>\n"
    "  <Canvas RenderTransform=\"1,0,0,1,96,96\">\n"
    "    <Path Data=\"F1 M 0,0 L 600,0 600,2 0,2 z\" Fill=\"{StaticResource Ink}\" />\n"
    "    <Glyphs OriginX=\"0\" OriginY=\"40\" FontRenderingEmSize=\"16\" FontUri=\"/Resources/Fonts/F1.odttf\" "
    "Indices=\"55;75;72\" UnicodeString=\"Q&amp;A &lt;draft&gt; &quot;1&quot;\" Fill=\"#FF000000\" />\n"
    "  </Canvas>\n</FixedPage>\n";

namespace {

// Stores the ticket text as UTF-8 in a fake print-ticket part under the given URI.
CComPtr<CFakePrintTicketPart> TicketPart(const std::u16string& text, const std::u16string& name) {
  return MakeFake<CFakePrintTicketPart>(name, Utf8(text));
}

}  // namespace

CWatermarkJob::CWatermarkJob(const WatermarkJobScript& script) {
  job = pipeline.ScriptJob(0, 0);
  // ScriptJob gave the XPS document and the sequence; documents and pages
  // with their markup follow.
  if (!script.sequenceTicket.empty()) {
    // An empty sequence ticket in the script means the sequence gets no ticket part at all.
    job.sequence->SetPrintTicket(TicketPart(script.sequenceTicket, u"/Metadata/Job_PT.xml"));
  }
  // Counts pages across all documents, so pageMarkups and pageTickets are indexed job-wide: with
  // two documents of three pages, the second document's first page is index 3.
  int pageIndex = 0;
  for (int document = 0; document < script.documents; ++document) {
    // Each folder name is a single character after u'1', so document 0 gives "/Documents/1"; names
    // are digits only for the first nine documents.
    const std::u16string folder = u"/Documents/" + std::u16string(1, static_cast<char16_t>(u'1' + document));
    CComPtr<CFakeFixedDocument> part = MakeFake<CFakeFixedDocument>(folder + u"/FixedDocument.fdoc");
    // A document past the end of documentTickets, or with an empty entry there, gets no ticket.
    if (document < static_cast<int>(script.documentTickets.size()) && !script.documentTickets[document].empty()) {
      part->SetPrintTicket(TicketPart(script.documentTickets[document], folder + u"/Document_PT.xml"));
    }
    job.documents.push_back(part);
    pipeline.provider->AddPart(part);
    for (int page = 0; page < script.pagesPerDocument; ++page, ++pageIndex) {
      const std::u16string name = folder + u"/Pages/" + std::u16string(1, static_cast<char16_t>(u'1' + page));
      // A page uses its own entry in pageMarkups only when one exists and is non-empty; otherwise
      // it falls back to the shared pageMarkup.
      const bool ownMarkup =
          pageIndex < static_cast<int>(script.pageMarkups.size()) && !script.pageMarkups[pageIndex].empty();
      CComPtr<CFakeFixedPage> fixedPage =
          MakeFake<CFakeFixedPage>(name + u".fpage", ownMarkup ? script.pageMarkups[pageIndex] : script.pageMarkup);
      if (pageIndex < static_cast<int>(script.pageTickets.size()) && !script.pageTickets[pageIndex].empty()) {
        fixedPage->SetPrintTicket(TicketPart(script.pageTickets[pageIndex], name + u"_PT.xml"));
      }
      job.pages.push_back(fixedPage);
      pipeline.provider->AddPart(fixedPage);
    }
  }
}

HRESULT CWatermarkJob::Run() {
  CComPtr<CWatermarkFilter> filter;
  // Attach adopts the pointer without adding a reference.
  filter.Attach(new CWatermarkFilter());
  // When Initialize fails, its code is returned and StartOperation never runs.
  const HRESULT hr = pipeline.Initialize(filter);
  if (FAILED(hr)) return hr;
  return filter->StartOperation();
}

// A page counts as rewritten only when one of its write streams received bytes. A stream that was
// taken but closed empty, as for a page sent on untouched, does not count.
std::vector<int> CWatermarkJob::RewrittenPages() const {
  std::vector<int> pages;
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    for (const CComPtr<CFakeWriteStream>& stream : job.pages[i]->WriteStreams()) {
      if (!stream->Bytes().empty()) {
        pages.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return pages;
}

// Returns the first write stream that has bytes; otherwise it returns the page's source content,
// so an untouched page reads back as it was.
std::string CWatermarkJob::SentMarkup(int page) const {
  const CFakeFixedPage& part = *job.pages[static_cast<std::size_t>(page)];
  for (const CComPtr<CFakeWriteStream>& stream : part.WriteStreams()) {
    if (!stream->Bytes().empty()) return stream->Bytes();
  }
  return part.Content();
}

// Collects the consumer's GetNewEmptyPart records for this interface, in the order the calls were
// made.
std::vector<const CFakeConsumer::Record*> CWatermarkJob::NewParts(REFIID iid) const {
  std::vector<const CFakeConsumer::Record*> parts;
  for (const CFakeConsumer::Record& record : pipeline.consumer->Records()) {
    if (record.call == CFakeConsumer::Call::GetNewEmptyPart && IsEqualGUID(record.iid, iid)) {
      parts.push_back(&record);
    }
  }
  return parts;
}

bool CWatermarkJob::Sent(int page) const {
  // The records' pointers are compared directly, not through QueryInterface, so the page is
  // converted through its IFixedPage base to give the address it would be sent under.
  IUnknown* part = static_cast<IFixedPage*>(job.pages[static_cast<std::size_t>(page)].Get());
  for (const CFakeConsumer::Record& record : pipeline.consumer->Records()) {
    if (record.call == CFakeConsumer::Call::SendFixedPage && record.part.Get() == part) return true;
  }
  return false;
}
