/*
 * Wraps an IPrintReadStream as a forward-only ISequentialStream with its own atomic reference
 * count, which starts at one for the caller of Create.
 */
#include "driver/xps/filter/framework/print_read_sequential_stream.h"

#include <new>

CPrintReadSequentialStream::CPrintReadSequentialStream(IPrintReadStream* stream) : stream_(stream) {}

HRESULT CPrintReadSequentialStream::Create(IPrintReadStream* stream, ISequentialStream** adapter) {
  if (!adapter) return E_POINTER;
  *adapter = nullptr;
  if (!stream) return E_POINTER;
  // Uses nothrow new so that a failed allocation becomes E_OUTOFMEMORY rather than an exception,
  // since Create has no guard around it.
  auto* created = new (std::nothrow) CPrintReadSequentialStream(stream);
  if (!created) return E_OUTOFMEMORY;
  *adapter = created;
  return S_OK;
}

HRESULT CPrintReadSequentialStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ISequentialStream)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<ISequentialStream*>(this);
  AddRef();
  return S_OK;
}

ULONG CPrintReadSequentialStream::AddRef() { return static_cast<ULONG>(references_.fetch_add(1) + 1); }

ULONG CPrintReadSequentialStream::Release() {
  const LONG left = references_.fetch_sub(1) - 1;
  // fetch_sub returns the old count, so the call that brings it to 0 deletes the object, and the
  // destructor releases the read stream.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CPrintReadSequentialStream::Read(void* buffer, ULONG count, ULONG* read) {
  BOOL endOfFile = FALSE;
  return stream_->ReadBytes(buffer, count, read, &endOfFile);
}

HRESULT CPrintReadSequentialStream::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
