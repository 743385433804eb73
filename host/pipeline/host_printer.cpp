/*
 * Answers spooler job control for the one job this printer was made with: delete and cancel are
 * recorded in the job context, and any other command is refused.
 */
#include "host/pipeline/host_printer.h"

#include "platform/com/hresult.h"

bool CHostPrinter::ControlJob(DWORD jobId, DWORD command, HANDLE, DWORD* error) {
  DWORD result = ERROR_SUCCESS;
  if (jobId != jobId_) {
    result = ERROR_INVALID_PARAMETER;
  } else if (command == JOB_CONTROL_DELETE || command == JOB_CONTROL_CANCEL) {
    job_->RecordJobDeleted();
  } else {
    result = ERROR_NOT_SUPPORTED;
  }
  if (error) *error = result;
  return result == ERROR_SUCCESS;
}
