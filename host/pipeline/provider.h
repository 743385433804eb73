#pragma once
// CHostProvider: hands the filter the parts of the input package in XPS
// order: the XPS document (the package root), the fixed document sequence,
// then each fixed document followed by its fixed pages, then a null part.
// Each part is read when it is handed out: the sequence's references when
// the first document is due, a document's references when its first page is
// due, each part's relationships when it is handed out (so a relationship to
// a missing part is reported there).
//
// Once the job is cancelled every call answers 0x8007003F. A part that
// cannot be read ends the job: the call fails with the error recorded, and
// every later call fails the same way.
//
// With a page ticket source, each page is shown to it first, and a ticket
// it gives becomes the page's print ticket (see page_ticket_source.h).

#include <map>
#include <memory>
#include <vector>

#include "host/pipeline/job_context.h"
#include "host/pipeline/page_ticket_source.h"
#include "platform/com/object.h"
#include "platform/pipeline/xps_parts.h"

class CHostProvider final : public CPlatformObject<IXpsDocumentProvider> {
 public:
  // pageTickets may be null: the pages then go out as the input has them.
  explicit CHostProvider(std::shared_ptr<CJobContext> job, std::shared_ptr<IPageTicketSource> pageTickets = nullptr);

  HRESULT GetXpsPart(IUnknown** part) override;

 private:
  enum class Stage { kPackage, kSequence, kDocument, kPage, kDone };

  IUnknown* NextPart();
  IUnknown* NextDocument();
  std::shared_ptr<PartRecord> LoadRecord(const PackagePart& part);
  void GivePageTicket(const std::shared_ptr<PartRecord>& page);
  TicketBytes OwnTicket(PartRecord& record);
  std::shared_ptr<PartRecord> TicketRecord(const TicketBytes& content);

  std::shared_ptr<CJobContext> job_;
  Stage stage_ = Stage::kPackage;
  bool documentsRead_ = false;
  std::vector<const PackagePart*> documents_;
  std::size_t nextDocument_ = 0;
  std::vector<const PackagePart*> pages_;
  std::size_t nextPage_ = 0;
  std::shared_ptr<IPageTicketSource> pageTickets_;
  std::shared_ptr<PartRecord> document_;  // the document whose pages are handed out
  unsigned pagesHanded_ = 0;
  // The ticket parts made so far, by the block of bytes they hold, so that
  // pages given the same block share one part. A record holds its block,
  // and the registry every record it created, so no address is reused.
  std::map<const std::vector<BYTE>*, std::shared_ptr<PartRecord>> pageTicketParts_;
  unsigned lastTicketNumber_ = 0;
  HRESULT failure_ = S_OK;
};
