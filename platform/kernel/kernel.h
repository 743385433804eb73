#pragma once
// Kernel services: the thread's last error, the version query, the tick
// counter and MulDiv.

#include "platform/com/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // must be sizeof(OSVERSIONINFOW), 276
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];  // service-pack text, empty when none
};

// Reports the platform version this layer stands in for: 10.0.0 with no
// service pack, unless the environment variable XPSWM_OS_VERSION gives
// "MAJOR.MINOR[.BUILD][;SERVICE PACK TEXT]" (read at every call), e.g.
// "5.1;Service Pack 3". Fails with ERROR_INVALID_PARAMETER for a wrong size
// field or a malformed setting.
BOOL GetVersionExW(OSVERSIONINFOW* info);

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

// number * numerator / denominator, rounded half away from zero, computed in
// 64 bits; -1 when the denominator is 0 or the result overflows 32 bits.
int MulDiv(int number, int numerator, int denominator);
