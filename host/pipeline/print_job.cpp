/*
 * Runs one filter over one job. The constructor opens the input package and a build file at the
 * output destination, creates the shared job context and the host objects given to the filter, and
 * fills the property bag. Start initialises the filter and runs StartOperation on a thread of its
 * own, while Cancel and WaitFor may be called meanwhile. Finish joins that thread, releases the
 * filter and decides the outcome from the recorded events and the filter's result. On success it
 * completes the package writer, flushes and commits the output; on any failure the build file is
 * discarded.
 */
#include "host/pipeline/print_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/pipeline/communicator.h"
#include "host/pipeline/consumer.h"
#include "host/pipeline/manager_control.h"
#include "host/pipeline/property_bag.h"
#include "host/pipeline/provider.h"
#include "host/pipeline/ticket_factory.h"
#include "host/pipeline/wide_text.h"

namespace {

// Where a replacing job ticket goes: the name print drivers use, unless the
// input already has a part of that name.
std::string JobTicketName(const CXpsPackage& package) {
  std::string name = "/Metadata/Job_PT.xml";
  // With the default name taken, the next tries are /Metadata/Job_PT_2.xml, then _3, and so on
  // until a free name turns up.
  for (int n = 2; package.Find(name); ++n) name = "/Metadata/Job_PT_" + std::to_string(n) + ".xml";
  return name;
}

std::string Hex(HRESULT hr) {
  char text[16];
  // Prints eight upper-case hex digits after 0x; E_INVALIDARG, for example, becomes 0x80070057.
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
  return text;
}

HRESULT AddVariant(IPrintPipelinePropertyBag* bag, LPCWSTR name, VARIANT& value) {
  const HRESULT hr = bag->AddProperty(name, &value);
  // The variant is cleared whatever the bag returns, releasing an interface or freeing a BSTR it
  // holds, so each value built by the caller is consumed by this call.
  VariantClear(&value);
  return hr;
}

}  // namespace

CPrintJob::CPrintJob(PrintJobSettings settings) {
  auto package = std::make_unique<CXpsPackage>(settings.inputPath, settings.inputName);
  destination_ = std::make_unique<COutputDestination>(settings.outputPath);
  const int fd = destination_->OpenBuildFile();
  std::unique_ptr<COutputFile> output;
  try {
    output = std::make_unique<COutputFile>(fd, destination_->Name());
  } catch (...) {
    // Until COutputFile owns the descriptor, a failure must close it here.
    close(fd);
    throw;
  }
  try {
    job_ = std::make_shared<CJobContext>(std::move(package), std::move(output), settings.zipLimits);
    if (settings.jobTicket) {
      std::shared_ptr<PartRecord> ticket =
          job_->Registry().CreateNew(JobTicketName(job_->Package()), PartKind::kPrintTicket, kPrintTicketContentType);
      ticket->content = settings.jobTicket;
      job_->SetJobTicket(ticket);
    }
    printer_ = std::make_unique<CHostPrinter>(job_, settings.jobId);
    provider_.Attach(new CHostProvider(job_, settings.pageTickets));
    consumer_.Attach(new CHostConsumer(job_));
    communicator_.Attach(new CHostCommunicator(provider_, consumer_));
    propertyBag_.Attach(new CHostPropertyBag());
    managerControl_.Attach(new CHostManagerControl(job_));
    AddProperties(settings);
  } catch (...) {
    // Any failure once the build file exists discards it before rethrowing.
    Discard();
    throw;
  }
}

CPrintJob::~CPrintJob() {
  if (thread_.joinable()) {
    // A job destroyed while the filter still runs is cancelled and its thread joined before the
    // objects the thread uses go away.
    Cancel();
    thread_.join();
  }
  filter_.Release();
  Discard();
}

void CPrintJob::AddProperties(const PrintJobSettings& settings) {
  VARIANT value;
  VariantInit(&value);
  auto check = [](HRESULT hr) {
    if (FAILED(hr)) throw CHostError(HostErrorKind::kUsage, hr, "the job's properties cannot be set");
  };

  CComPtr<IPrintReadStreamFactory> ticket;
  ticket.Attach(new CHostTicketFactory(job_, settings.userTicket));
  value.vt = VT_UNKNOWN;
  // The factory's reference is moved into the variant, and AddVariant's VariantClear drops it
  // after the call.
  value.punkVal = ticket.Detach();
  check(AddVariant(propertyBag_, u"PerUserPrintTicket", value));

  value.vt = VT_BSTR;
  value.bstrVal = AllocWideString(settings.printerName);
  // A failed allocation throws bad_alloc, which the constructor's catch answers by discarding and
  // rethrowing.
  if (!value.bstrVal) throw std::bad_alloc();
  check(AddVariant(propertyBag_, u"PrinterName", value));

  value.vt = VT_INT_PTR;
  // The bag receives the addresses of userToken_ and, below, of the printer, so both must outlive
  // any use the filter makes of them.
  value.byref = &userToken_;
  check(AddVariant(propertyBag_, u"UserSecurityToken", value));

  value.vt = VT_INT_PTR;
  value.byref = static_cast<CSpoolerPrinter*>(printer_.get());
  check(AddVariant(propertyBag_, u"PrinterHandle", value));

  value.vt = VT_UI4;
  value.ulVal = settings.jobId;
  check(AddVariant(propertyBag_, u"JobId", value));
}

HRESULT CPrintJob::Start(IPrintPipelineFilter* filter) {
  if (!filter) return E_POINTER;
  // filter_ keeps a reference even when initialisation fails, so Finish and the destructor still
  // release it.
  filter_ = filter;
  const HRESULT hr = filter->InitializeFilter(communicator_, propertyBag_, managerControl_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (FAILED(hr)) {
    filterResult_ = hr;
    return hr;
  }
  started_ = running_ = true;
  // The thread stores the filter's result and clears running_ under the mutex, then wakes WaitFor.
  thread_ = std::thread([this] {
    const HRESULT result = filter_->StartOperation();
    std::lock_guard<std::mutex> ended(mutex_);
    filterResult_ = result;
    running_ = false;
    ended_.notify_all();
  });
  return S_OK;
}

bool CPrintJob::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return !running_; });
}

void CPrintJob::Cancel() {
  // The job is marked cancelled even when the filter has not started or has already ended.
  job_->Cancel();
  CComPtr<IPrintPipelineFilter> filter;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The filter is copied out under the lock and ShutdownOperation is called after the lock is
    // released, so the thread can take the mutex as it ends.
    if (running_) filter = filter_;
  }
  if (filter) filter->ShutdownOperation();
}

JobResult CPrintJob::Finish() {
  if (thread_.joinable()) thread_.join();
  // The filter's destruction may still report to the manager control.
  filter_.Release();
  JobResult result = Decide();
  if (result.outcome != JobOutcome::kSucceeded) {
    Discard();
    return result;
  }
  try {
    Complete();
  } catch (const CHostError& error) {
    // A failure while completing turns a success into invalid input or an output error, and the
    // build file is discarded.
    result.outcome = error.Kind() == HostErrorKind::kInvalidInput ? JobOutcome::kInvalidInput : JobOutcome::kOutputError;
    result.message = error.what();
    Discard();
  }
  return result;
}

// What the filter wrote into the property bag about its failure; "" when
// it wrote nothing that is text.
std::string CPrintJob::FilterFailureReason() const {
  VARIANT value;
  if (FAILED(propertyBag_->GetProperty(kFilterFailureReason, &value))) return "";
  // Only a non-null BSTR counts; any other variant type gives the empty reason.
  std::string reason = value.vt == VT_BSTR && value.bstrVal ? Utf8FromWide(value.bstrVal) : "";
  VariantClear(&value);
  return reason;
}

JobResult CPrintJob::Decide() const {
  JobResult result;
  result.events = job_->Events();
  // Why the filter failed, in its words (which carry the code), follows
  // what happened.
  const std::string reason = FilterFailureReason();
  const std::string because = reason.empty() ? "" : ": " + reason;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result.filterResult = filterResult_;
  }
  const JobEvents& events = result.events;
  const std::string refused = events.lastUsageError.empty() ? "" : "; the host refused: " + events.lastUsageError;
  auto set = [&](JobOutcome outcome, std::string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
  };
  // The order of checks sets the precedence: cancellation, then the host's own fault, deletion,
  // failed initialisation, a shutdown request, a failed result, and finally the two reports a
  // successful run must make.
  if (events.cancelled) return set(JobOutcome::kCancelled, "the job was cancelled");
  if (events.fault) {
    return set(events.fault->Kind() == HostErrorKind::kInvalidInput ? JobOutcome::kInvalidInput
                                                                    : JobOutcome::kOutputError,
               events.fault->what());
  }
  if (events.jobDeleted) return set(JobOutcome::kDeleted, "the filter deleted the job" + because + refused);
  if (!started_) return set(JobOutcome::kFailed, "the filter could not be initialised (" + Hex(result.filterResult) + ")");
  if (events.shutdownReason) {
    std::string why = Hex(*events.shutdownReason);
    if (!events.shutdownDescription.empty()) why += ": " + events.shutdownDescription;
    // A failure reason from the filter replaces the hex code and description; without one, a
    // shutdown with E_FAIL and no description reads "the filter stopped the job (0x80004005)".
    return set(JobOutcome::kFailed, "the filter stopped the job" + (reason.empty() ? " (" + why + ")" : because) + refused);
  }
  if (FAILED(result.filterResult)) {
    return set(JobOutcome::kFailed,
               "the filter failed" + (reason.empty() ? " (" + Hex(result.filterResult) + ")" : because) + refused);
  }
  // Even when StartOperation succeeded, the filter must have closed its sender and called
  // FilterFinished at least once.
  if (!events.senderClosed) return set(JobOutcome::kFailed, "the filter ended without closing its output");
  if (events.filterFinishedCalls == 0) {
    return set(JobOutcome::kFailed, "the filter ended without reporting that it finished");
  }
  return set(JobOutcome::kSucceeded, "");
}

void CPrintJob::Complete() {
  // The destination is committed only after the writer has finished the package and the output has
  // been flushed.
  job_->Writer().Finish();
  job_->Output().Flush();
  destination_->Commit();
}

void CPrintJob::Discard() {
  if (destination_) destination_->Discard();
}
