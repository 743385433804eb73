#pragma once
// The part objects of the document structure: the package root (the XPS
// document), the fixed document sequence, the fixed documents and the fixed
// pages. Their print tickets, a page's required resources and the package
// thumbnail are relationships of their records; what the filter changes
// there is what the package writer writes.

#include "host/pipeline/host_part.h"

class CHostXpsDocument final : public CHostObject<IXpsDocument> {
 public:
  CHostXpsDocument(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> root);

  // The package thumbnail; HRESULT_FROM_WIN32(ERROR_NOT_FOUND) without one.
  HRESULT GetThumbnail(IPartThumbnail** thumbnail) override;
  // A thumbnail part of this job (E_INVALIDARG for another object).
  HRESULT SetThumbnail(IPartThumbnail* thumbnail) override;

  const std::shared_ptr<PartRecord>& Record() const override { return root_; }

 private:
  ~CHostXpsDocument() override = default;

  std::shared_ptr<CJobContext> job_;
  std::shared_ptr<PartRecord> root_;
};

// GetPrintTicket and SetPrintTicket over a record, for the three kinds that
// carry a print ticket.
template <typename Interface>
class CHostTicketedPart : public CHostPart<Interface> {
 public:
  using CHostPart<Interface>::CHostPart;
  // The part's own print ticket; HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when it
  // has none.
  HRESULT GetPrintTicket(IPartPrintTicket** ticket) override;
  // A print-ticket part of this job (E_INVALIDARG for another object).
  HRESULT SetPrintTicket(IPartPrintTicket* ticket) override;
};

using CHostFixedDocumentSequence = CHostTicketedPart<IFixedDocumentSequence>;
using CHostFixedDocument = CHostTicketedPart<IFixedDocument>;

class CHostFixedPage final : public CHostTicketedPart<IFixedPage> {
 public:
  using CHostTicketedPart::CHostTicketedPart;
  // A required resource by name (resolved against the page's name);
  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for another name.
  HRESULT GetPagePart(LPCWSTR uri, IUnknown** part) override;
  // E_UNEXPECTED while an earlier one is open or once the page was sent.
  HRESULT GetWriteStream(IPrintWriteStream** stream) override;
  // A resource part of this job: font, image, colour profile, resource
  // dictionary or another non-structure part; E_INVALIDARG otherwise.
  HRESULT SetPagePart(IUnknown* part) override;
  HRESULT DeleteResource(LPCWSTR uri) override;
  // Walks the required resources as they are now.
  HRESULT GetXpsPartIterator(IXpsPartIterator** iterator) override;
};
