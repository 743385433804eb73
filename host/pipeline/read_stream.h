#pragma once
// CHostReadStream: the IPrintReadStream over a part's content (or the
// per-user ticket). Content is produced as it is read; a seek only moves the
// position, and the next read catches up, rewinding the content when the
// position went back, so measuring the size (a seek to the end and back)
// reads nothing.

#include <memory>

#include "host/package/byte_source.h"
#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/streams.h"

class CHostReadStream final : public CPlatformObject<IPrintReadStream> {
 public:
  CHostReadStream(std::shared_ptr<CJobContext> job, std::unique_ptr<CByteSource> source);

  // origin 0 start, 1 current, 2 end; E_INVALIDARG for another origin or a
  // position before the start. A position after the end reads nothing.
  HRESULT Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) override;
  // E_POINTER for a null buffer with a non-zero count. *endOfFile is set
  // once the position has reached the end.
  HRESULT ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) override;

 private:
  void CatchUp();

  std::shared_ptr<CJobContext> job_;
  std::unique_ptr<CByteSource> source_;
  std::uint64_t position_ = 0;        // where the reader is
  std::uint64_t sourcePosition_ = 0;  // where the content is
};
