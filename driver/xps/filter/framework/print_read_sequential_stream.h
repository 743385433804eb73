#pragma once
// CPrintReadSequentialStream: a pipeline read stream seen as an
// ISequentialStream, for the XML reader and the DOM loader, which read
// forward only. Reads go straight to the wrapped stream, unbuffered.
//
// It keeps its own reference count (it is not a CUnknownBase) and answers
// IUnknown and ISequentialStream. Writing is not supported.

#include <atomic>

#include "platform/com/comptr.h"
#include "platform/com/stream.h"
#include "platform/pipeline/streams.h"

class CPrintReadSequentialStream final : public ISequentialStream {
 public:
  // A new adapter over stream (which gets a reference) with one reference,
  // the caller's. E_POINTER for a null argument, E_OUTOFMEMORY when the
  // adapter cannot be allocated.
  static HRESULT Create(IPrintReadStream* stream, ISequentialStream** adapter);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  // The last Release releases the read stream and frees the adapter.
  ULONG Release() override;

  // ReadBytes of the wrapped stream with the same three arguments (a null
  // read count goes through as null); its end-of-stream flag is not needed,
  // since the reader stops at a read of zero bytes.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  // E_NOTIMPL.
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;

 private:
  explicit CPrintReadSequentialStream(IPrintReadStream* stream);
  ~CPrintReadSequentialStream() override = default;

  std::atomic<LONG> references_{1};
  CComPtr<IPrintReadStream> stream_;
};
