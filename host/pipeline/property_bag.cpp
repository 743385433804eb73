/*
 * Keeps the job's properties as owned VARIANT copies in a map guarded by one mutex. AddProperty
 * copies the value before it takes the lock, GetProperty copies out under the lock, and
 * DeleteProperty and the destructor clear every value they drop.
 */
#include "host/pipeline/property_bag.h"

CHostPropertyBag::~CHostPropertyBag() {
  for (auto& [name, value] : values_) VariantClear(&value);
}

HRESULT CHostPropertyBag::AddProperty(LPCWSTR name, const VARIANT* value) {
  if (!name || !value) return E_POINTER;
  if (!name[0]) return E_INVALIDARG;
  // The copy is made before locking, so a value that cannot be copied leaves the map as it was.
  VARIANT copy;
  VariantInit(&copy);
  if (const HRESULT hr = VariantCopy(&copy, value); FAILED(hr)) return hr;
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    // try_emplace inserts only for a new name. For a name already present, the old value is
    // cleared and the new copy takes its place, so adding twice keeps the later value.
    auto [entry, inserted] = values_.try_emplace(name, copy);
    if (!inserted) {
      VariantClear(&entry->second);
      entry->second = copy;
    }
  } catch (const std::bad_alloc&) {
    VariantClear(&copy);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CHostPropertyBag::GetProperty(LPCWSTR name, VARIANT* value) {
  if (!name || !value) return E_POINTER;
  // Initialised before the lookup, so a name never added leaves the caller an empty VARIANT.
  VariantInit(value);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = values_.find(name);
  if (found == values_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return VariantCopy(value, &found->second);
}

BOOL CHostPropertyBag::DeleteProperty(LPCWSTR name) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = values_.find(name);
  if (found == values_.end()) return FALSE;
  VariantClear(&found->second);
  values_.erase(found);
  return TRUE;
}
