#pragma once
// The COM runtime: apartments, object creation, the task allocator, GUIDs
// and the clock.

#include "platform/com/unknown.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Per-thread apartment bookkeeping: S_OK for the first call on a thread,
// S_FALSE for a further call of the same model, RPC_E_CHANGED_MODE for a
// call of the other model. Every successful call needs its CoUninitialize.
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();
// True while the calling thread holds at least one initialisation.
bool CoIsThreadInitialized();

// Creates one of the platform's registered classes (the XML services).
// CO_E_NOTINITIALIZED outside an apartment, REGDB_E_CLASSNOTREG for an
// unknown class, CLASS_E_NOAGGREGATION when an outer object is given.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// A class the runtime can create: the factory returns a new object with one
// reference, or null when memory runs out.
using ClassFactoryFunction = HRESULT (*)(REFIID riid, void** object);
struct ClassRegistration {
  const CLSID* clsid;
  ClassFactoryFunction create;
};

// The task allocator (malloc underneath, so blocks cross module boundaries).
void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);

// A random (version 4) GUID from the kernel's random source.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, from the task allocator.
HRESULT StringFromCLSID(REFCLSID clsid, LPWSTR* text);
// The same form into a caller's buffer; returns the characters written
// including the terminator, or 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPWSTR buffer, int capacity);

// The current time as a FILETIME (UTC).
HRESULT CoFileTimeNow(FILETIME* now);
