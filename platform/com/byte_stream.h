#pragma once
// CByteStream: the IStream operations that need nothing but bytes held in
// memory and a position over them, for the platform's streams whose content
// sits in memory (the in-memory stream, a DOM document's stream). What
// differs stays with each stream: where the bytes come from (Content),
// writing, cloning, and what Stat reports besides the type and size.

#include <cstddef>
#include <span>

#include "platform/com/object.h"
#include "platform/com/stream.h"

class CByteStream : public CPlatformObject<IStream> {
 public:
  // S_FALSE when fewer than count bytes were left.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  // A position past the end is allowed (a read there reads nothing); one
  // before the start is STG_E_INVALIDFUNCTION.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // The type and the size; every other field zero.
  HRESULT Stat(STATSTG* stat, DWORD flags) override;

 protected:
  // The stream's bytes as they stand now, valid until the next call that
  // may change them; a failure to produce them is returned as it is.
  virtual HRESULT Content(std::span<const BYTE>* bytes) = 0;
  bool Answers(REFIID riid) const override {
    return IsEqualGUID(riid, IID_IStream) || IsEqualGUID(riid, IID_ISequentialStream);
  }

  std::size_t position_ = 0;
};
