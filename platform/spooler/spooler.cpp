/*
 * Validates SetJobW's arguments and forwards the command to the CSpoolerPrinter behind the handle,
 * passing the token that ImpersonateLoggedOnUser recorded for the calling thread. RevertToSelf
 * clears that record.
 */
#include "platform/spooler/spooler.h"

#include "platform/com/hresult.h"
#include "platform/kernel/kernel.h"

namespace {

thread_local HANDLE g_impersonated = nullptr;

}  // namespace

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command) {
  if (!printer || printer == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 0 || info || command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_DELETE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!static_cast<CSpoolerPrinter*>(printer)->ControlJob(jobId, command, g_impersonated, &error)) {
    // A printer that fails without setting an error still leaves a nonzero last error,
    // ERROR_INVALID_PARAMETER.
    SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : error);
    return FALSE;
  }
  return TRUE;
}

BOOL ImpersonateLoggedOnUser(HANDLE token) {
  if (!token || token == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  g_impersonated = token;
  return TRUE;
}

BOOL RevertToSelf() {
  g_impersonated = nullptr;
  return TRUE;
}

HANDLE GetImpersonatedUser() { return g_impersonated; }
