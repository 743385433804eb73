#pragma once
// Stream interfaces and the in-memory stream.

#include "platform/com/unknown.h"

class ISequentialStream : public IUnknown {
 public:
  // Reads up to count bytes; *read (may be null) receives the number read.
  // S_OK when count bytes were read, S_FALSE at the end of the stream.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr DWORD LOCK_WRITE = 1;

struct STATSTG {
  LPWSTR pwcsName;  // from the task allocator, or null
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  GUID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

class IStream : public ISequentialStream {
 public:
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** copy) = 0;
};

inline constexpr IID IID_ISequentialStream = {0xb45f9a48, 0x4071, 0x4498, {0x99, 0x8b, 0xff, 0xeb, 0x3d, 0xf0, 0x45, 0xbb}};
inline constexpr IID IID_IStream = {0x3b0a3025, 0x931d, 0x4a65, {0xac, 0x06, 0xd0, 0x7b, 0xdc, 0xaf, 0x62, 0xb9}};
XPSWM_DECLARE_IID(ISequentialStream, IID_ISequentialStream);
XPSWM_DECLARE_IID(IStream, IID_IStream);

// Writes count bytes to target in as many Write calls as it takes; *written
// (may be null) receives the bytes accepted. A short write that reports
// success becomes E_FAIL. Serves IStream::CopyTo of the in-memory streams.
HRESULT WriteAllToStream(ISequentialStream* target, const BYTE* bytes, ULONGLONG count, ULONGLONG* written);

// A growable stream in memory. Only a null memory handle is supported: the
// stream owns its memory, which is freed when the last reference goes
// (deleteOnRelease is accepted for compatibility and has no other effect).
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream);
