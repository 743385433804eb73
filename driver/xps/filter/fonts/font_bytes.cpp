// Reading a realised font's bytes. A collection member cannot be handed out
// as it sits in the collection file: its table offsets are relative to the
// collection and its tables may be shared. So the member's directory is
// copied and its tables laid out after it one by one, with new offsets.

#include "driver/xps/filter/fonts/font_bytes.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/xps/filter/fonts/last_error.h"
#include "platform/gdi/font_queries.h"

namespace {

struct FreeBlock {
  void operator()(BYTE* block) const { std::free(block); }
};
// Owns a malloc block until it is handed to the caller.
using FontBlock = std::unique_ptr<BYTE, FreeBlock>;

constexpr DWORD kWholeFont = 0;
constexpr DWORD kOffsetTableSize = 12;
constexpr DWORD kTableRecordSize = 16;
constexpr DWORD kRecordLengthField = 12;
constexpr DWORD kRecordOffsetField = 8;

DWORD TagAsTable(const char (&tag)[5]) {
  DWORD table = 0;
  std::memcpy(&table, tag, 4);
  return table;
}

DWORD ReadBigEndian32(const BYTE* at) {
  return (DWORD{at[0]} << 24) | (DWORD{at[1]} << 16) | (DWORD{at[2]} << 8) | DWORD{at[3]};
}

void WriteBigEndian32(BYTE* at, DWORD value) {
  at[0] = static_cast<BYTE>(value >> 24);
  at[1] = static_cast<BYTE>(value >> 16);
  at[2] = static_cast<BYTE>(value >> 8);
  at[3] = static_cast<BYTE>(value);
}

// Reads exactly length bytes; anything else is the reader's failure.
HRESULT ReadExactly(const FontDataReader& read, DWORD table, DWORD offset, BYTE* into,
                    DWORD length) {
  const DWORD got = read(table, offset, into, length);
  if (got == GDI_ERROR || got != length) return HResultFromLastError();
  return S_OK;
}

HRESULT AllocateBlock(DWORD size, FontBlock& block) {
  block.reset(static_cast<BYTE*>(std::malloc(size ? size : 1)));
  return block ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReadWholeFont(const FontDataReader& read, FontBlock& block, DWORD& length) {
  const DWORD size = read(kWholeFont, 0, nullptr, 0);
  if (size == GDI_ERROR) return HResultFromLastError();
  if (size == 0) return E_FAIL;
  HRESULT hr = AllocateBlock(size, block);
  if (FAILED(hr)) return hr;
  hr = ReadExactly(read, kWholeFont, 0, block.get(), size);
  if (FAILED(hr)) return hr;
  length = size;
  return S_OK;
}

// The size of the rebuilt member: its directory, then every table, each but
// the last padded to a 4-byte boundary.
HRESULT MeasureMember(const BYTE* directory, DWORD tableCount, DWORD headerSize, DWORD& total) {
  unsigned long long size = headerSize;
  for (DWORD i = 0; i < tableCount; ++i) {
    const DWORD tableLength =
        ReadBigEndian32(directory + kOffsetTableSize + i * kTableRecordSize + kRecordLengthField);
    size += tableLength;
    if (i + 1 < tableCount) size = (size + 3) & ~3ull;
  }
  if (size > 0xFFFFFFFEull) return E_FAIL;  // GDI_ERROR is not a length
  total = static_cast<DWORD>(size);
  return S_OK;
}

HRESULT CopyMemberTables(const FontDataReader& read, BYTE* font, DWORD tableCount,
                         DWORD headerSize) {
  DWORD offset = headerSize;
  for (DWORD i = 0; i < tableCount; ++i) {
    BYTE* record = font + kOffsetTableSize + i * kTableRecordSize;
    const DWORD tableLength = ReadBigEndian32(record + kRecordLengthField);
    WriteBigEndian32(record + kRecordOffsetField, offset);
    DWORD table = 0;
    std::memcpy(&table, record, 4);
    if (tableLength > 0) {
      const HRESULT hr = ReadExactly(read, table, 0, font + offset, tableLength);
      if (FAILED(hr)) return hr;
    }
    offset += tableLength;
    if (i + 1 < tableCount) {
      while (offset % 4 != 0) font[offset++] = 0;
    }
  }
  return S_OK;
}

HRESULT RebuildMember(const FontDataReader& read, FontBlock& block, DWORD& length) {
  BYTE countBytes[2] = {};
  HRESULT hr = ReadExactly(read, kWholeFont, 4, countBytes, 2);
  if (FAILED(hr)) return hr;
  const DWORD tableCount = (DWORD{countBytes[0]} << 8) | countBytes[1];
  if (tableCount == 0) return E_FAIL;
  const DWORD headerSize = kOffsetTableSize + kTableRecordSize * tableCount;

  FontBlock directory;
  hr = AllocateBlock(headerSize, directory);
  if (FAILED(hr)) return hr;
  hr = ReadExactly(read, kWholeFont, 0, directory.get(), headerSize);
  if (FAILED(hr)) return hr;

  DWORD total = 0;
  hr = MeasureMember(directory.get(), tableCount, headerSize, total);
  if (FAILED(hr)) return hr;
  hr = AllocateBlock(total, block);
  if (FAILED(hr)) return hr;
  // Checksums and every other header byte stay as read; only offsets move.
  std::memcpy(block.get(), directory.get(), headerSize);
  hr = CopyMemberTables(read, block.get(), tableCount, headerSize);
  if (FAILED(hr)) return hr;
  length = total;
  return S_OK;
}

}  // namespace

HRESULT ReadFontBytes(const FontDataReader& read, BYTE** bytes, DWORD* length) {
  if (!bytes || !length) return E_POINTER;
  *bytes = nullptr;
  *length = 0;

  // A collection answers its "ttcf" header; a single font has no such table.
  BYTE probe[4] = {};
  const DWORD probed = read(TagAsTable("ttcf"), 0, probe, sizeof probe);
  FontBlock block;
  DWORD size = 0;
  HRESULT hr = E_FAIL;
  if (probed == GDI_ERROR) {
    hr = ReadWholeFont(read, block, size);
  } else if (probed == sizeof probe && std::memcmp(probe, "ttcf", 4) == 0) {
    hr = RebuildMember(read, block, size);
  }
  if (FAILED(hr)) return hr;
  *bytes = block.release();
  *length = size;
  return S_OK;
}
