#include "driver/xps/filter/filters/watermark/module_entry.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "driver/xps/filter/filters/watermark/watermark_filter.h"

BOOL DllMain(HANDLE, DWORD, void*) { return TRUE; }

HRESULT DllCanUnloadNow() { return S_OK; }

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!IsEqualGUID(clsid, CLSID_XpsWatermarkFilter)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!object) return E_POINTER;
  *object = nullptr;
  CWatermarkFilter* filter = nullptr;
  const HRESULT created = GuardedCall([&] {
    filter = new CWatermarkFilter();
    return S_OK;
  });
  if (FAILED(created)) return created;
  // The caller's reference comes from QueryInterface; ours goes, so a filter
  // asked for an interface it lacks is destroyed here.
  const HRESULT hr = filter->QueryInterface(riid, object);
  filter->Release();
  return hr;
}
