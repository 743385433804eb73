/*
 * Records the filter's shutdown request and its finish report in the shared job context.
 */
#include "host/pipeline/manager_control.h"

#include "host/pipeline/wide_text.h"

HRESULT CHostManagerControl::RequestShutdown(HRESULT reason, IImgErrorInfo* errorInfo) {
  std::string description;
  BSTR text = nullptr;
  // The description is taken only when errorInfo gives one, and the BSTR is freed after
  // conversion.
  if (errorInfo && SUCCEEDED(errorInfo->GetDescription(&text))) {
    description = Utf8FromWide(text);
    SysFreeString(text);
  }
  try {
    job_->RecordShutdownRequest(reason, std::move(description));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The count rises on every call, so only the first returns S_OK.
HRESULT CHostManagerControl::FilterFinished() { return job_->RecordFilterFinished() == 1 ? S_OK : E_UNEXPECTED; }
