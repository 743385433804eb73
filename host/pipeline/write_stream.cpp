/*
 * Marks the record as being written from construction until Close or destruction. WriteBytes
 * appends to bytes_, and a single Close moves them into the record's content. A stream destroyed
 * without Close only clears the writing mark.
 */
#include "host/pipeline/write_stream.h"

CHostWriteStream::CHostWriteStream(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record)
    : job_(std::move(job)), record_(std::move(record)) {
  record_->writing = true;
}

CHostWriteStream::~CHostWriteStream() {
  if (!closed_) record_->writing = false;
}

HRESULT CHostWriteStream::WriteBytes(const void* buffer, ULONG count, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && count > 0) return E_POINTER;
  // After Close, the error is recorded on the job as well as returned.
  if (closed_) {
    job_->RecordError(CHostError(HostErrorKind::kUsage, E_UNEXPECTED, record_->name + ": written after Close"));
    return E_UNEXPECTED;
  }
  return HostCall(*job_, [&] {
    const auto* bytes = static_cast<const BYTE*>(buffer);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    if (written) *written = count;
    return S_OK;
  });
}

void CHostWriteStream::Close() {
  // A second Close does nothing.
  if (closed_) return;
  closed_ = true;
  record_->writing = false;
  // An input part closed with no bytes keeps its content, while a new part gets empty content even
  // with no bytes.
  if (bytes_.empty() && !record_->IsNew()) return;
  try {
    record_->content = std::make_shared<const std::vector<BYTE>>(std::move(bytes_));
  } catch (const std::bad_alloc&) {
    // Close cannot fail; sending the part then reports the missing content.
    job_->RecordError(CHostError(HostErrorKind::kUsage, E_OUTOFMEMORY, record_->name + ": out of memory at Close"));
  }
}
