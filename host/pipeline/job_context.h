#pragma once
// CJobContext: the state of one print job that the host's pipeline objects
// share: the input package, the part records, the package writer, and what
// happened during the run that decides its outcome (cancellation, errors the
// host met, the filter's requests). The pipeline objects hold it by shared
// pointer, so it lives as long as the filter keeps any of them.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/package/host_error.h"
#include "host/package/output_file.h"
#include "host/package/package_writer.h"
#include "host/package/part_record.h"
#include "host/package/xps_package.h"

// What the filter told the pipeline, and how the run went.
struct JobEvents {
  bool cancelled = false;
  bool senderClosed = false;
  unsigned filterFinishedCalls = 0;
  std::optional<HRESULT> shutdownReason;  // the first RequestShutdown
  std::string shutdownDescription;        // its error information, if any
  bool jobDeleted = false;
  std::optional<CHostError> fault;        // the first input or output error the host met
  std::string lastUsageError;             // the latest call the host refused
};

class CJobContext {
 public:
  CJobContext(std::unique_ptr<CXpsPackage> package, std::unique_ptr<COutputFile> output,
              ZipFormatLimits limits = {});

  const CXpsPackage& Package() const { return *package_; }
  CPartRegistry& Registry() { return registry_; }
  CPackageWriter& Writer() { return writer_; }
  COutputFile& Output() { return *output_; }

  // The print ticket that replaces the sequence's own, if the job has one.
  void SetJobTicket(std::shared_ptr<PartRecord> ticket) { jobTicket_ = std::move(ticket); }
  const std::shared_ptr<PartRecord>& JobTicket() const { return jobTicket_; }

  // Thread-safe: called from the thread that watches for interrupts.
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(); }

  void CountPage() { ++pagesDone_; }
  unsigned PagesDone() const { return pagesDone_.load(); }

  // Records an error met while serving the filter: the first input or
  // output error is kept, and the latest refused call.
  void RecordError(const CHostError& error);
  void RecordSenderClosed();
  bool IsSenderClosed() const;
  void RecordShutdownRequest(HRESULT reason, std::string description);
  // Returns how many times FilterFinished has now been called.
  unsigned RecordFilterFinished();
  void RecordJobDeleted();

  JobEvents Events() const;

 private:
  std::unique_ptr<CXpsPackage> package_;
  std::unique_ptr<COutputFile> output_;
  CPartRegistry registry_;
  CPackageWriter writer_;
  std::shared_ptr<PartRecord> jobTicket_;
  std::atomic<bool> cancelled_{false};
  std::atomic<unsigned> pagesDone_{0};
  mutable std::mutex mutex_;  // guards events_
  JobEvents events_;
};

// Runs action (which returns an HRESULT) for a pipeline method: an error
// the host throws is recorded and becomes the method's result, so no
// exception crosses the interface.
template <typename Action>
HRESULT HostCall(CJobContext& job, Action&& action) noexcept {
  try {
    return action();
  } catch (const CHostError& error) {
    job.RecordError(error);
    return error.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    job.RecordError(CHostError(HostErrorKind::kUsage, E_UNEXPECTED, std::string("internal error: ") + error.what()));
    return E_UNEXPECTED;
  }
}
