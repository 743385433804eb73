#pragma once
// CXpsPartFilter: the run of a filter that takes the job's XPS parts from the
// previous filter one by one and hands them to the next.
//
// StartOperation makes its thread a single-threaded apartment, obtains the
// provider and the consumer, prepares the print-ticket stack from the
// property bag (a failure there ends the run like a failed RequestReader:
// no shutdown request, no CloseSender), and loops: it asks the provider for the next
// part and dispatches it to the hook of its kind. Every hook defaults to
// sending the part on unchanged, so a filter built from this class alone is a
// pass-through filter; a concrete filter overrides the hooks it needs.
//
// Hook contract: called on the StartOperation thread, inside its apartment,
// with a part the caller keeps alive for the call (the hook adds a reference
// if it keeps the part). A hook returns E_POINTER for a null part before doing
// anything else; a sending hook returns the consumer's result. A failed
// result ends the run through the failure path (cancellation, job deletion or
// shutdown request). Hooks must not throw. A hook that fails may say why
// with ExplainFailure; the part's name is added by the loop.
//
// Before a failed run is ended (the job deleted or a shutdown requested;
// not for a cancelled job), the reason is published to the property bag as
// kFilterFailureReason: "PART: 0xXXXXXXXX (MEANING): REASON".

#include "driver/xps/filter/framework/failure_reason.h"
#include "driver/xps/filter/framework/pipeline_filter.h"
#include "platform/pipeline/xps_parts.h"

class CXpsPartFilter : public CPipelineFilter {
 public:
  HRESULT StartOperation() override;

 protected:
  CXpsPartFilter() = default;
  ~CXpsPartFilter() override = default;

  // Per-kind hooks; each default sends the part on. The document and
  // sequence defaults first bring the print-ticket stack's level up to date
  // (EnterDocument, EnterJob); when that fails the part is not sent and the
  // failure is returned. An override takes that duty over.
  virtual HRESULT OnFixedDocument(IFixedDocument* document);
  virtual HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence);
  virtual HRESULT OnXpsDocument(IXpsDocument* document);
  virtual HRESULT OnFixedPage(IFixedPage* page);
  // Called once the provider has no more parts, or when the filter was asked
  // to finish; a failure takes the failure path. Default: S_OK.
  virtual HRESULT OnPartsDone();

  // Releases any held provider and consumer and obtains new ones from the
  // communicator (E_PENDING without one). When the objects handed out are not
  // an XPS provider and consumer, the run is ended here (by deleting the job
  // or asking for a shutdown, see EndFailedJob) and Provider()/Consumer() stay
  // null, which tells StartOperation not to enter the part loop.
  virtual HRESULT AcquireReaderWriter();
  // Deletes the print job as the submitting user through the spooler. The
  // handles and the job's identifier come from the property bag
  // ("UserSecurityToken", "PrinterHandle", "JobId"). S_FALSE when the job was
  // deleted, S_OK when the spooler refused; a failure when a property is
  // missing or of the wrong type.
  virtual HRESULT RemoveJob();

  // The underlying reason of the failure the current hook is about to
  // return (a parser's message with its position, the step that failed).
  // The first reason given for a part is kept. Never throws.
  void ExplainFailure(std::u16string_view reason) noexcept;
  // hr of a print-ticket stack call; when it failed, the reason a ticket did
  // not parse (if that was why) explains it. For hooks:
  //   HRESULT hr = WithTicketFault(TicketStack().EnterJob(sequence));
  HRESULT WithTicketFault(HRESULT hr) noexcept;

  IXpsDocumentProvider* Provider() const { return provider_; }
  IXpsDocumentConsumer* Consumer() const { return consumer_; }

 private:
  HRESULT RunInApartment();
  HRESULT RunPartLoop();
  HRESULT DispatchPart(IUnknown* part);
  HRESULT EndFailedRun(HRESULT failure);
  HRESULT EndFailedJob(HRESULT failure);
  void DrainProvider();
  // Names the part whose hook failed as the failure's place.
  void PlaceFailureAt(IUnknown* part) noexcept;
  // Writes kFilterFailureReason into the property bag; a bag that refuses
  // it changes nothing else.
  void PublishFailureReason(HRESULT failure) noexcept;

  CComPtr<IXpsDocumentProvider> provider_;
  CComPtr<IXpsDocumentConsumer> consumer_;
  CFailureReason failureReason_;
};
