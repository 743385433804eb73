#pragma once
// CHostPropertyBag: the job's named properties. Values are copied in and
// out (strings duplicated, references added), so the caller clears what it
// gets. Any thread may use it.

#include <map>
#include <mutex>
#include <string>

#include "platform/com/object.h"
#include "platform/pipeline/filter.h"

class CHostPropertyBag final : public CPlatformObject<IPrintPipelinePropertyBag> {
 public:
  ~CHostPropertyBag() override;

  // E_POINTER for a null name or value, E_INVALIDARG for an empty name.
  HRESULT AddProperty(LPCWSTR name, const VARIANT* value) override;
  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for a name never added.
  HRESULT GetProperty(LPCWSTR name, VARIANT* value) override;
  BOOL DeleteProperty(LPCWSTR name) override;

 private:
  std::mutex mutex_;
  std::map<std::u16string, VARIANT> values_;  // each value owned (VariantClear at removal)
};
