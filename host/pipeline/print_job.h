#pragma once
// CPrintJob: one print job through one filter, as the pipeline runs it.
//
// The job opens the input package and the output's destination (see
// COutputDestination), builds the pipeline objects (provider, consumer,
// communicator, property bag, manager control, printer), initialises the
// filter with them and runs StartOperation on a thread of its own. Cancel
// (from any thread) makes the provider answer 0x8007003F and sends
// ShutdownOperation. When the run is over, Finish decides the outcome from
// what happened; only a job that succeeded completes the package and puts it
// in place. Any other outcome drops what was built: the output is never
// touched, and the input never is.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/package/output_destination.h"
#include "host/pipeline/host_printer.h"
#include "host/pipeline/job_context.h"
#include "host/pipeline/page_ticket_source.h"
#include "platform/com/comptr.h"
#include "platform/pipeline/pipeline.h"

struct PrintJobSettings {
  std::string inputPath;
  std::string inputName;   // the input as messages name it; empty for inputPath
  std::string outputPath;  // "-" for standard output
  std::shared_ptr<const std::vector<BYTE>> userTicket;  // behind "PerUserPrintTicket"
  std::shared_ptr<const std::vector<BYTE>> jobTicket;   // replaces the sequence's ticket; null keeps it
  std::string printerName = "xps-watermark";
  DWORD jobId = 1;
  ZipFormatLimits zipLimits;
  std::shared_ptr<IPageTicketSource> pageTickets;  // gives pages tickets of their own; may be null
};

enum class JobOutcome { kSucceeded, kInvalidInput, kFailed, kCancelled, kDeleted, kOutputError };

struct JobResult {
  JobOutcome outcome = JobOutcome::kFailed;
  // Why the job did not succeed: what happened, then the reason the filter
  // gave in the property bag (kFilterFailureReason), if any.
  std::string message;
  JobEvents events;
  HRESULT filterResult = S_OK;  // what StartOperation (or InitializeFilter) returned
};

class CPrintJob {
 public:
  // Throws CHostError: invalid input for a package that cannot be opened,
  // output when the output's destination cannot be opened.
  explicit CPrintJob(PrintJobSettings settings);
  ~CPrintJob();
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  // Initialises filter and starts its run. A failed InitializeFilter is
  // returned, and the job then fails without a run.
  HRESULT Start(IPrintPipelineFilter* filter);
  // True once the run is over; waits at most timeout for it.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Cancels the job. Any thread; once is enough.
  void Cancel();
  unsigned PagesDone() const { return job_->PagesDone(); }
  // Gives up on the job where it stands: what was built is dropped at once,
  // whatever the run still does. For a program about to end.
  void Abandon() { Discard(); }

  // Waits for the run, releases the filter, decides the outcome and, on
  // success, completes the output under its final name.
  JobResult Finish();

 private:
  void AddProperties(const PrintJobSettings& settings);
  JobResult Decide() const;
  std::string FilterFailureReason() const;
  void Complete();
  void Discard();

  std::unique_ptr<COutputDestination> destination_;
  std::shared_ptr<CJobContext> job_;
  std::unique_ptr<CHostPrinter> printer_;
  int userToken_ = 0;  // its address is the submitting user's token
  CComPtr<IXpsDocumentProvider> provider_;
  CComPtr<IXpsDocumentConsumer> consumer_;
  CComPtr<IInterFilterCommunicator> communicator_;
  CComPtr<IPrintPipelinePropertyBag> propertyBag_;
  CComPtr<IPrintPipelineManagerControl> managerControl_;
  CComPtr<IPrintPipelineFilter> filter_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool started_ = false;
  bool running_ = false;
  HRESULT filterResult_ = S_OK;
  bool finished_ = false;
};
