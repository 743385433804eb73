#include "host/pipeline/provider.h"

#include "host/package/part_links.h"
#include "host/pipeline/fixed_parts.h"

CHostProvider::CHostProvider(std::shared_ptr<CJobContext> job) : job_(std::move(job)) {}

HRESULT CHostProvider::GetXpsPart(IUnknown** part) {
  if (!part) return E_POINTER;
  *part = nullptr;
  if (job_->IsCancelled()) return kHrCancelled;
  if (FAILED(failure_)) return failure_;
  const HRESULT hr = HostCall(*job_, [&] {
    *part = NextPart();
    return S_OK;
  });
  if (FAILED(hr)) failure_ = hr;
  return hr;
}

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
      if (const std::shared_ptr<PartRecord>& ticket = job_->JobTicket(); ticket && !sequence->sent) {
        SetPrintTicket(*sequence, *ticket, job_->Package().Flavour());
        job_->Registry().KeepChanged(sequence);
      }
      stage_ = Stage::kDocument;
      return static_cast<IFixedDocumentSequence*>(new CHostFixedDocumentSequence(job_, sequence));
    }
    case Stage::kDocument:
      if (!documentsRead_) {
        documents_ = job_->Package().ReadDocumentReferences(job_->Package().FixedRepresentation());
        documentsRead_ = true;
      }
      return NextDocument();
    case Stage::kPage:
      if (nextPage_ < pages_.size()) {
        return static_cast<IFixedPage*>(new CHostFixedPage(job_, LoadRecord(*pages_[nextPage_++])));
      }
      stage_ = Stage::kDocument;
      return NextDocument();
    case Stage::kDone: break;
  }
  return nullptr;
}

IUnknown* CHostProvider::NextDocument() {
  if (nextDocument_ >= documents_.size()) {
    stage_ = Stage::kDone;
    return nullptr;
  }
  const PackagePart& document = *documents_[nextDocument_++];
  std::shared_ptr<PartRecord> record = LoadRecord(document);
  pages_ = job_->Package().ReadPageReferences(document);
  nextPage_ = 0;
  stage_ = Stage::kPage;
  return static_cast<IFixedDocument*>(new CHostFixedDocument(job_, record));
}
