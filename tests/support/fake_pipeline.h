#pragma once
// CFakePipeline: a complete, consistent set of pipeline objects around one
// filter. The communicator hands out the provider and the consumer; the
// property bag carries the printer handle (the fake printer), the job's
// identifier, the submitting user's token, the printer's name and the
// per-user default print ticket (kMinimalUserTicket, through a stream
// factory a test may replace or make fail); the manager control records
// shutdown requests and FilterFinished. A test scripts the provider (or uses
// ScriptJob), initialises the filter with Initialize, runs it, and inspects
// the fakes. Not copyable: the bag holds the printer's address.

#include <string>
#include <vector>

#include "platform/pipeline/filter.h"
#include "tests/support/fake_consumer.h"
#include "tests/support/fake_parts.h"
#include "tests/support/fake_pipeline_objects.h"
#include "tests/support/fake_provider.h"
#include "tests/support/fake_spooler_printer.h"
#include "tests/support/fake_unknown.h"

// The parts of a job scripted by CFakePipeline::ScriptJob, by kind and in
// the order the provider hands them out.
struct CFakeJob {
  CComPtr<CFakeXpsDocument> xpsDocument;
  CComPtr<CFakeFixedDocumentSequence> sequence;
  std::vector<CComPtr<CFakeFixedDocument>> documents;
  std::vector<CComPtr<CFakeFixedPage>> pages;  // all documents' pages, in order
  std::vector<CComPtr<IUnknown>> parts;        // everything, in provider order
};

// The smallest valid per-user default ticket: a PrintTicket root in the
// Print Schema framework namespace, with nothing in it.
inline constexpr const char* kMinimalUserTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "version=\"1\"/>\n";

class CFakePipeline {
 public:
  static constexpr DWORD kJobId = 42;
  static constexpr LPCWSTR kPrinterName = u"Fake Printer";

  CFakePipeline();
  CFakePipeline(const CFakePipeline&) = delete;
  CFakePipeline& operator=(const CFakePipeline&) = delete;

  // InitializeFilter with the communicator, the property bag and the manager
  // control.
  HRESULT Initialize(IPrintPipelineFilter* filter);

  // Scripts a whole job in package order: the XPS document, the sequence,
  // then each document followed by its pages (named like the package's
  // parts, each page with the markup "<FixedPage/>").
  CFakeJob ScriptJob(int documents, int pagesPerDocument);

  // The token the bag gives as "UserSecurityToken".
  HANDLE UserToken() { return &userToken_; }

  CFakeSpoolerPrinter printer;
  CComPtr<CFakeProvider> provider;
  CComPtr<CFakeConsumer> consumer;
  CComPtr<CFakeCommunicator> communicator;
  CComPtr<CFakePropertyBag> propertyBag;
  CComPtr<CFakeManagerControl> managerControl;
  // Behind "PerUserPrintTicket"; hands out kMinimalUserTicket.
  CComPtr<CFakeReadStreamFactory> userTicket;

 private:
  char userToken_ = 0;  // only its address is used, as an opaque handle
};
