#pragma once
// Part content as the pipeline hands it out and takes it back.

#include "platform/com/unknown.h"

// Reads a part's content. Implemented by the pipeline (the host, test fakes).
class IPrintReadStream : public IUnknown {
 public:
  // origin: 0 start, 1 current, 2 end. newPosition may be null.
  virtual HRESULT Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) = 0;
  // Reads up to count bytes; *read receives the number read (read may be
  // null), *endOfFile (may be null) is set once the end has been reached.
  virtual HRESULT ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) = 0;
};

// Receives a part's new content. Close is called once the content is written,
// also after a failed rewrite.
class IPrintWriteStream : public IUnknown {
 public:
  virtual HRESULT WriteBytes(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual void Close() = 0;
};

// Hands out a fresh read stream over the same content at each call.
class IPrintReadStreamFactory : public IUnknown {
 public:
  virtual HRESULT GetStream(IPrintReadStream** stream) = 0;
};

inline constexpr IID IID_IPrintReadStream = {0xe5dbd773, 0x2f17, 0x447b, {0x92, 0x64, 0x4b, 0x43, 0x86, 0x83, 0x29, 0xaf}};
inline constexpr IID IID_IPrintWriteStream = {0x0aae49f3, 0x3387, 0x453c, {0x8c, 0x4d, 0xd3, 0xb2, 0xf9, 0xe1, 0x15, 0x1b}};
inline constexpr IID IID_IPrintReadStreamFactory = {0x701ec2d3, 0x46fd, 0x41c5, {0xa6, 0x71, 0x87, 0x77, 0x44, 0x42, 0x07, 0x74}};
XPSWM_DECLARE_IID(IPrintReadStream, IID_IPrintReadStream);
XPSWM_DECLARE_IID(IPrintWriteStream, IID_IPrintWriteStream);
XPSWM_DECLARE_IID(IPrintReadStreamFactory, IID_IPrintReadStreamFactory);
