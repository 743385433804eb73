#include "host/pipeline/filter_module.h"

#include <dlfcn.h>

#include "host/package/host_error.h"

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

[[noreturn]] void ThrowModuleError(const std::string& message) {
  throw CHostError(HostErrorKind::kModule, E_FAIL, message);
}

}  // namespace

CFilterModule::CFilterModule(const std::string& path) : path_(path) {
  // The module's code stays mapped after dlclose: the libraries it brings
  // (fontconfig, FreeType, HarfBuzz) keep caches for the life of the
  // process, and unmapping them before it ends would only orphan those.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* reason = dlerror();
    ThrowModuleError("cannot load the filter module " + path + ": " + (reason ? reason : "unknown error"));
  }
  auto find = [&](const char* name) {
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
      dlclose(handle_);
      ThrowModuleError(path + " is not a filter module: it does not export " + name);
    }
    return symbol;
  };
  main_ = reinterpret_cast<DllMainFunction>(find("DllMain"));
  canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFunction>(find("DllCanUnloadNow"));
  getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(find("DllGetClassObject"));
  if (!main_(handle_, kProcessAttach, nullptr)) {
    dlclose(handle_);
    ThrowModuleError("the filter module " + path + " refused to load (DllMain returned FALSE)");
  }
}

CFilterModule::~CFilterModule() {
  // A module that still has live objects stays loaded (and attached).
  if (canUnloadNow_() != S_OK) return;
  main_(handle_, kProcessDetach, nullptr);
  dlclose(handle_);
}

HRESULT CFilterModule::CreateFilter(REFCLSID clsid, IPrintPipelineFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  return getClassObject_(clsid, IID_IPrintPipelineFilter, reinterpret_cast<void**>(filter));
}
