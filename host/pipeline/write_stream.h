#pragma once
// CHostWriteStream: the IPrintWriteStream into which the filter writes a
// page's new markup or a new part's content. The bytes are kept until Close,
// which hands them to the part's record; the package writer compresses them
// when the part is sent. A page whose stream is closed without a byte keeps
// its markup (an empty page would not be a page); a stream released without
// Close gives nothing.

#include <memory>
#include <vector>

#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/streams.h"

class CHostWriteStream final : public CPlatformObject<IPrintWriteStream> {
 public:
  // Marks record as being written until Close.
  CHostWriteStream(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record);
  ~CHostWriteStream() override;

  // E_POINTER for a null buffer with a non-zero count, E_UNEXPECTED after
  // Close, E_OUTOFMEMORY when the content no longer fits in memory.
  HRESULT WriteBytes(const void* buffer, ULONG count, ULONG* written) override;
  void Close() override;

 private:
  std::shared_ptr<CJobContext> job_;
  std::shared_ptr<PartRecord> record_;
  std::vector<BYTE> bytes_;
  bool closed_ = false;
};
