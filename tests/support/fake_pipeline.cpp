/*
 * Builds a fake pipeline whose objects agree on one job, for a filter under test. The constructor
 * fills the property bag from the fake printer's handle, the user token, the job id, the printer
 * name and the ticket factory. Initialize passes the communicator, bag and manager control to the
 * filter. ScriptJob creates a job's parts and queues them on the provider that the communicator
 * already hands out as the reader.
 */
#include "tests/support/fake_pipeline.h"

namespace {

// Widens each char of the decimal text to one UTF-16 code unit, which works because to_string
// yields only ASCII digits and a minus sign; 12 gives u"12".
std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Members initialise in declaration order, and provider and consumer come before communicator
// there, so the communicator receives live objects.
CFakePipeline::CFakePipeline()
    : provider(MakeFake<CFakeProvider>()),
      consumer(MakeFake<CFakeConsumer>()),
      communicator(MakeFake<CFakeCommunicator>(provider, consumer)),
      propertyBag(MakeFake<CFakePropertyBag>()),
      managerControl(MakeFake<CFakeManagerControl>()),
      userTicket(MakeFake<CFakeReadStreamFactory>(kMinimalUserTicket)) {
  propertyBag->SetHandle(u"PrinterHandle", printer.Handle());
  propertyBag->SetHandle(u"UserSecurityToken", UserToken());
  propertyBag->SetUInt32(u"JobId", kJobId);
  propertyBag->SetString(u"PrinterName", kPrinterName);
  // The cast selects the IPrintReadStreamFactory interface the bag stores; the bag's own reference
  // takes userTicket's count to 2.
  propertyBag->SetUnknown(u"PerUserPrintTicket", static_cast<IPrintReadStreamFactory*>(userTicket));
}

HRESULT CFakePipeline::Initialize(IPrintPipelineFilter* filter) {
  return filter->InitializeFilter(communicator, propertyBag, managerControl);
}

// Example: ScriptJob(2, 1) queues six parts: the XPS document, the sequence,
// /Documents/1/FixedDocument.fdoc, /Documents/1/Pages/1.fpage, then the same pair under
// /Documents/2.
CFakeJob CFakePipeline::ScriptJob(int documents, int pagesPerDocument) {
  CFakeJob job;
  job.xpsDocument = MakeFake<CFakeXpsDocument>();
  job.parts.emplace_back(job.xpsDocument);
  job.sequence = MakeFake<CFakeFixedDocumentSequence>(u"/FixedDocumentSequence.fdseq");
  job.parts.emplace_back(job.sequence);
  for (int document = 1; document <= documents; ++document) {
    const std::u16string folder = u"/Documents/" + Number(document);
    job.documents.push_back(MakeFake<CFakeFixedDocument>(folder + u"/FixedDocument.fdoc"));
    job.parts.emplace_back(job.documents.back());
    for (int page = 1; page <= pagesPerDocument; ++page) {
      job.pages.push_back(MakeFake<CFakeFixedPage>(folder + u"/Pages/" + Number(page) + u".fpage", "<FixedPage/>"));
      job.parts.emplace_back(job.pages.back());
    }
  }
  // No end step is queued, since the provider answers the end for every call past its script.
  for (const CComPtr<IUnknown>& part : job.parts) provider->AddPart(part);
  return job;
}
