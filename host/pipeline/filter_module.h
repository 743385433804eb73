#pragma once
// CFilterModule: a filter module loaded the way the pipeline loads one. The
// host reaches it only through its three exports: DllMain (told of the
// attach and the detach), DllGetClassObject (which hands out the filter
// itself, there is no class factory) and DllCanUnloadNow (asked before the
// module is unloaded). The module must outlive every object it handed out.

#include <string>

#include "platform/pipeline/filter.h"

class CFilterModule {
 public:
  // Loads path and finds the three exports. Throws CHostError (module) naming
  // the file: cannot be loaded, an export missing, DllMain refusing the attach.
  explicit CFilterModule(const std::string& path);
  ~CFilterModule();
  CFilterModule(const CFilterModule&) = delete;
  CFilterModule& operator=(const CFilterModule&) = delete;

  // A new filter of class clsid from DllGetClassObject; its HRESULT.
  HRESULT CreateFilter(REFCLSID clsid, IPrintPipelineFilter** filter);

  const std::string& Path() const { return path_; }

 private:
  using DllMainFunction = BOOL (*)(HANDLE module, DWORD reason, void* reserved);
  using DllCanUnloadNowFunction = HRESULT (*)();
  using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

  std::string path_;
  void* handle_ = nullptr;  // dlclose releases it (the code stays mapped)
  DllMainFunction main_ = nullptr;
  DllCanUnloadNowFunction canUnloadNow_ = nullptr;
  DllGetClassObjectFunction getClassObject_ = nullptr;
};
