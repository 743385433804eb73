#pragma once
// A failed platform call reported as the HRESULT of the thread's last error.

#include "platform/com/hresult.h"
#include "platform/kernel/kernel.h"

// A call that failed without setting the last error must still read as a
// failure, so a last error of 0 becomes E_FAIL rather than S_OK.
inline HRESULT HResultFromLastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}
