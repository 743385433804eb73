#pragma once
// The module's entry points, the only symbols the shared library exports
// (see xpswatermark.map), and the function types a loader looks them up as.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#define XPSWM_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {

// Returns TRUE for every reason and does nothing else: the module needs no
// set-up at load time.
XPSWM_MODULE_EXPORT BOOL DllMain(HANDLE module, DWORD reason, void* reserved);

// S_OK at all times: the module keeps no count of live objects, and nothing it
// hands out depends on code that unloading would pull from under it while
// the pipeline holds a reference.
XPSWM_MODULE_EXPORT HRESULT DllCanUnloadNow();

// Hands out a new watermark filter (there is no class factory): for
// CLSID_XpsWatermarkFilter, the new filter queried for riid (IUnknown or
// IPrintPipelineFilter). CLASS_E_CLASSNOTAVAILABLE for another class,
// E_POINTER for a null out pointer, E_NOINTERFACE for another interface, in
// which case no object survives. Each call creates a distinct filter.
XPSWM_MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

}  // extern "C"

using DllMainFunction = BOOL (*)(HANDLE module, DWORD reason, void* reserved);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
