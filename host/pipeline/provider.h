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

#include <memory>
#include <vector>

#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/xps_parts.h"

class CHostProvider final : public CPlatformObject<IXpsDocumentProvider> {
 public:
  explicit CHostProvider(std::shared_ptr<CJobContext> job);

  HRESULT GetXpsPart(IUnknown** part) override;

 private:
  enum class Stage { kPackage, kSequence, kDocument, kPage, kDone };

  IUnknown* NextPart();
  IUnknown* NextDocument();
  std::shared_ptr<PartRecord> LoadRecord(const PackagePart& part);

  std::shared_ptr<CJobContext> job_;
  Stage stage_ = Stage::kPackage;
  bool documentsRead_ = false;
  std::vector<const PackagePart*> documents_;
  std::size_t nextDocument_ = 0;
  std::vector<const PackagePart*> pages_;
  std::size_t nextPage_ = 0;
  HRESULT failure_ = S_OK;
};
