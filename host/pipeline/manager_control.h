#pragma once
// CHostManagerControl: where the filter tells the pipeline that the job must
// stop, or that it has finished. Both are recorded in the job and decide
// its outcome. Any thread may call it.

#include <memory>

#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/filter.h"

class CHostManagerControl final : public CPlatformObject<IPrintPipelineManagerControl> {
 public:
  explicit CHostManagerControl(std::shared_ptr<CJobContext> job) : job_(std::move(job)) {}

  // Keeps the first reason, and errorInfo's description when it gives one.
  HRESULT RequestShutdown(HRESULT reason, IImgErrorInfo* errorInfo) override;
  // E_UNEXPECTED from the second call on (it is still recorded).
  HRESULT FilterFinished() override;

 private:
  std::shared_ptr<CJobContext> job_;
};
