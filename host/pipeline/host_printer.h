#pragma once
// CHostPrinter: the printer the job is printed on, as the spooler's job
// control sees it. The printer handle in the property bag is its address;
// a filter that deletes the job (SetJobW with JOB_CONTROL_DELETE or
// JOB_CONTROL_CANCEL) reaches it here, and the job then writes no output.

#include <memory>

#include "host/pipeline/job_context.h"
#include "platform/spooler/spooler.h"

class CHostPrinter final : public CSpoolerPrinter {
 public:
  CHostPrinter(std::shared_ptr<CJobContext> job, DWORD jobId) : job_(std::move(job)), jobId_(jobId) {}

  // ERROR_INVALID_PARAMETER for another job, ERROR_NOT_SUPPORTED for pause,
  // resume and restart (a job that runs once to its end has no use for them).
  bool ControlJob(DWORD jobId, DWORD command, HANDLE user, DWORD* error) override;

 private:
  std::shared_ptr<CJobContext> job_;
  DWORD jobId_;
};
