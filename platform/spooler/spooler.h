#pragma once
// Spooler job control and user impersonation.
//
// A printer handle is the address of a CSpoolerPrinter that the pipeline
// owns (the host, or a test); SetJobW forwards to it, so deleting a job is
// something the pipeline sees and decides on. A user token is an opaque
// handle; impersonation is recorded per thread and handed to the printer.

#include "platform/com/types.h"

inline constexpr DWORD JOB_CONTROL_PAUSE = 1;
inline constexpr DWORD JOB_CONTROL_RESUME = 2;
inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
inline constexpr DWORD JOB_CONTROL_RESTART = 4;
inline constexpr DWORD JOB_CONTROL_DELETE = 5;

class CSpoolerPrinter {
 public:
  // Carries out a job-control command for jobId on behalf of user (the token
  // being impersonated, or null). Returns false with a Win32 error code in
  // *error when the command fails.
  virtual bool ControlJob(DWORD jobId, DWORD command, HANDLE user, DWORD* error) = 0;

 protected:
  ~CSpoolerPrinter() = default;
};

// Only level 0 with no job information (a control command) is supported.
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command);

// Fails with ERROR_INVALID_HANDLE for a null or invalid token.
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();
// The token the calling thread impersonates, or null.
HANDLE GetImpersonatedUser();
