/*
 * Answers each GetXpsPart with the next part from a stage machine: the package root, then the
 * sequence, then each document followed by its pages, and null from then on. Parts are read from
 * the package only when their turn comes. The first failure is kept in failure_ and returned by
 * every later call, and a cancelled job is answered before anything else. With a page ticket
 * source, each page is offered to it before the page is handed out.
 */
#include "host/pipeline/provider.h"

#include "host/package/page_extent.h"
#include "host/package/part_limits.h"
#include "host/package/part_links.h"
#include "host/pipeline/fixed_parts.h"

CHostProvider::CHostProvider(std::shared_ptr<CJobContext> job, std::shared_ptr<IPageTicketSource> pageTickets)
    : job_(std::move(job)), pageTickets_(std::move(pageTickets)) {}

HRESULT CHostProvider::GetXpsPart(IUnknown** part) {
  if (!part) return E_POINTER;
  *part = nullptr;
  // Cancellation is checked before failure_, so a cancelled job answers kHrCancelled even after an
  // earlier failure.
  if (job_->IsCancelled()) return kHrCancelled;
  if (FAILED(failure_)) return failure_;
  const HRESULT hr = HostCall(*job_, [&] {
    *part = NextPart();
    return S_OK;
  });
  // Only failed results are kept, so every later call returns this error without reading again.
  if (FAILED(hr)) failure_ = hr;
  return hr;
}

// The registry's record for an input part, with its relationships loaded.
std::shared_ptr<PartRecord> CHostProvider::LoadRecord(const PackagePart& part) {
  std::shared_ptr<PartRecord> record = job_->Registry().ForInput(part);
  job_->Registry().LoadLinks(*record);
  return record;
}

IUnknown* CHostProvider::NextPart() {
  switch (stage_) {
    case Stage::kPackage: {
      std::shared_ptr<PartRecord> root = job_->Registry().Root();
      job_->Registry().LoadLinks(*root);
      stage_ = Stage::kSequence;
      return static_cast<IXpsDocument*>(new CHostXpsDocument(job_, root));
    }
    case Stage::kSequence: {
      std::shared_ptr<PartRecord> sequence = LoadRecord(job_->Package().FixedRepresentation());
      // The job ticket replaces the sequence's ticket only while the sequence has not been sent.
      if (const std::shared_ptr<PartRecord>& ticket = job_->JobTicket(); ticket && !sequence->sent) {
        SetPrintTicket(*sequence, *ticket, job_->Package().Flavour());
        job_->Registry().KeepChanged(sequence);
      }
      stage_ = Stage::kDocument;
      return static_cast<IFixedDocumentSequence*>(new CHostFixedDocumentSequence(job_, sequence));
    }
    case Stage::kDocument:
      // Read only once, because kDocument is entered again after each document's last page.
      if (!documentsRead_) {
        documents_ = job_->Package().ReadDocumentReferences(job_->Package().FixedRepresentation());
        documentsRead_ = true;
      }
      return NextDocument();
    case Stage::kPage:
      // One page per call. After the last page, stage_ goes back to kDocument and the same call
      // returns the next document or null, so no null comes between documents.
      if (nextPage_ < pages_.size()) {
        std::shared_ptr<PartRecord> page = LoadRecord(*pages_[nextPage_++]);
        // Counted before the source sees the page, and nextDocument_ and nextPage_ have already
        // moved on, so all three numbers start at 1. The second page of the first document gives
        // page 2, document 1 and pageInDocument 2.
        ++pagesHanded_;
        if (pageTickets_) GivePageTicket(page);
        return static_cast<IFixedPage*>(new CHostFixedPage(job_, std::move(page)));
      }
      stage_ = Stage::kDocument;
      return NextDocument();
    case Stage::kDone: break;
  }
  return nullptr;
}

IUnknown* CHostProvider::NextDocument() {
  // When no documents are left, stage_ becomes kDone. A sequence with no documents therefore
  // returns null straight after the sequence.
  if (nextDocument_ >= documents_.size()) {
    stage_ = Stage::kDone;
    return nullptr;
  }
  const PackagePart& document = *documents_[nextDocument_++];
  document_ = LoadRecord(document);
  pages_ = job_->Package().ReadPageReferences(document);
  nextPage_ = 0;
  stage_ = Stage::kPage;
  return static_cast<IFixedDocument*>(new CHostFixedDocument(job_, document_));
}

// The content of record's own print ticket, or null when it has none.
TicketBytes CHostProvider::OwnTicket(PartRecord& record) {
  job_->Registry().LoadLinks(record);
  PartLink* link = FindLink(record, kPrintTicketType);
  // Only an internal print ticket relationship counts.
  if (!link || !link->IsInternal()) return nullptr;
  const std::shared_ptr<PartRecord> ticket = job_->Registry().Target(*link);
  // Content already set on the target record is used before the input's bytes. A target with
  // neither gives null.
  if (ticket->content) return ticket->content;
  if (!ticket->input) return nullptr;
  return std::make_shared<const std::vector<BYTE>>(
      job_->Package().ReadContent(*ticket->input, kMaxTicketSize, "a print ticket"));
}

// A new ticket part holding content, or the one made earlier for the same
// block. Named like the job's ticket, beside it, clear of the input's names.
std::shared_ptr<PartRecord> CHostProvider::TicketRecord(const TicketBytes& content) {
  // Looked up by the block's address, so pages handed the same shared block get one part.
  if (const auto made = pageTicketParts_.find(content.get()); made != pageTicketParts_.end()) {
    return made->second;
  }
  std::string name;
  // The counter only grows, and numbers already used by the input are skipped. If the input holds
  // /Metadata/Page_PT_1.xml, the first part made is Page_PT_2.xml.
  do {
    name = "/Metadata/Page_PT_" + std::to_string(++lastTicketNumber_) + ".xml";
  } while (job_->Package().Find(name));
  std::shared_ptr<PartRecord> ticket =
      job_->Registry().CreateNew(name, PartKind::kPrintTicket, kPrintTicketContentType);
  ticket->content = content;
  pageTicketParts_.emplace(content.get(), ticket);
  return ticket;
}

void CHostProvider::GivePageTicket(const std::shared_ptr<PartRecord>& page) {
  PageFacts facts;
  facts.page = pagesHanded_;
  facts.document = static_cast<unsigned>(nextDocument_);
  facts.pageInDocument = static_cast<unsigned>(nextPage_);
  // The page extent is read only when the source asks for it and the page comes from the input.
  if (pageTickets_->WantsPageExtent() && page->input) facts.extent = ReadPageExtent(job_->Package(), *page->input);
  std::shared_ptr<PartRecord> document = document_;
  // Both tickets are lambdas, so a ticket is read only if the source calls for it. The lambdas
  // hold the records through shared pointers.
  facts.documentTicket = [this, document] { return OwnTicket(*document); };
  facts.pageTicket = [this, page] { return OwnTicket(*page); };
  const TicketBytes ticket = pageTickets_->TicketFor(facts);
  // The source is still asked for a page that has been sent, but its ticket is not applied to it.
  if (!ticket || page->sent) return;
  SetPrintTicket(*page, *TicketRecord(ticket), job_->Package().Flavour());
  job_->Registry().KeepChanged(page);
}
