// The test filter as a filter module: the command loads it like the
// watermark module (same exports, same class identifier) and it does what
// the environment variable XPSWM_TEST_FILTER says ("watermark:2", "fail:1",
// see ParseTestFilterScript).

#include <cstdlib>
#include <new>

#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "tests/host/support/test_filter.h"

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT BOOL DllMain(HANDLE, DWORD, void*) { return TRUE; }

TEST_MODULE_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }

TEST_MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!IsEqualGUID(clsid, CLSID_XpsWatermarkFilter)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* filter = new (std::nothrow) CTestFilter(ParseTestFilterScript(std::getenv("XPSWM_TEST_FILTER")));
  if (!filter) return E_OUTOFMEMORY;
  const HRESULT hr = filter->QueryInterface(riid, object);
  filter->Release();
  return hr;
}
