#pragma once
// CPrintReadIStream: a pipeline read stream seen as an IStream (reading,
// seeking and Stat), for the DOM loader, which seeks the per-user default
// print ticket to its start. Reads go straight to the wrapped stream,
// unbuffered; nothing can be written.

#include "driver/xps/filter/framework/unknown_base.h"
#include "platform/com/comptr.h"
#include "platform/com/stream.h"
#include "platform/pipeline/streams.h"

class CPrintReadIStream final : public CUnknownBase<IStream> {
 public:
  // Throws CXDException: E_POINTER for a null stream, or the failure of the
  // clock. The modification, creation and access times are taken now, in
  // that order.
  explicit CPrintReadIStream(IPrintReadStream* stream);

  // A new adapter with one reference, the caller's: E_POINTER for a null
  // argument, E_OUTOFMEMORY when it cannot be allocated, the constructor's
  // failure otherwise.
  static HRESULT Create(IPrintReadStream* stream, IStream** adapter);

  // Unlike a plain IStream, the read count is required (E_POINTER without
  // it). Every call, even for zero bytes, updates the access time; a count of
  // zero then returns S_OK without reading.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  // The wrapped stream's Seek; the new position is stored only on success.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT SetSize(ULARGE_INTEGER size) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  // Measures the size by seeking to the end and back (once a non-zero size is
  // known it is reused; an empty stream is measured at every call). The name
  // "PrintReadStream" comes from the COM task allocator for STATFLAG_DEFAULT
  // (the caller frees it) and is null for any other flag.
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** copy) override;

 private:
  ~CPrintReadIStream() override = default;
  HRESULT MeasureSize();

  CComPtr<IPrintReadStream> stream_;
  ULONGLONG size_ = 0;  // 0: not measured yet
  FILETIME modified_{};
  FILETIME created_{};
  FILETIME accessed_{};
};
