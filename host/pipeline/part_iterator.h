#pragma once
// CHostPartIterator: walks a page's required resources as they were when
// the iterator was made.

#include <memory>
#include <vector>

#include "host/package/part_record.h"
#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/xps_parts.h"

class CHostPartIterator final : public CPlatformObject<IXpsPartIterator> {
 public:
  CHostPartIterator(std::shared_ptr<CJobContext> job, std::vector<std::shared_ptr<PartRecord>> resources);

  void Reset() override { next_ = 0; }
  BOOL IsDone() override { return next_ >= resources_.size() ? TRUE : FALSE; }
  // E_POINTER for a null out pointer; HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
  // past the last resource.
  HRESULT Current(BSTR* uri, IUnknown** part) override;
  void Next() override {
    if (next_ < resources_.size()) ++next_;
  }

 private:
  std::shared_ptr<CJobContext> job_;
  std::vector<std::shared_ptr<PartRecord>> resources_;
  std::size_t next_ = 0;
};
