/*
 * Builds the shared job state and records, under one mutex, the events that later decide the
 * outcome; Events returns a copy taken under that lock.
 */
#include "host/pipeline/job_context.h"

CJobContext::CJobContext(std::unique_ptr<CXpsPackage> package, std::unique_ptr<COutputFile> output,
                         ZipFormatLimits limits)
    : package_(std::move(package)),
      output_(std::move(output)),
      registry_(*package_),
      writer_(registry_, *output_, limits) {}

void CJobContext::Cancel() {
  // The atomic is set before the lock is taken, so IsCancelled sees it without waiting on the
  // mutex.
  cancelled_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  events_.cancelled = true;
}

void CJobContext::RecordError(const CHostError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each usage error overwrites the previous one; only the first input or output error is kept as
  // the fault.
  if (error.Kind() == HostErrorKind::kUsage) {
    events_.lastUsageError = error.what();
  } else if (!events_.fault) {
    events_.fault = error;
  }
}

void CJobContext::RecordSenderClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.senderClosed = true;
}

bool CJobContext::IsSenderClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_.senderClosed;
}

void CJobContext::RecordShutdownRequest(HRESULT reason, std::string description) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Later shutdown requests are ignored, keeping the first reason and description.
  if (events_.shutdownReason) return;
  events_.shutdownReason = reason;
  events_.shutdownDescription = std::move(description);
}

unsigned CJobContext::RecordFilterFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++events_.filterFinishedCalls;
}

void CJobContext::RecordJobDeleted() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.jobDeleted = true;
}

JobEvents CJobContext::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}
