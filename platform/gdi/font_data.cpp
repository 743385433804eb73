// GetFontData: the selected font's sfnt bytes, read through FreeType, which
// reads any byte range of the file (tag 0) or of a table of the face's own
// directory (which, for a collection member, is the member's directory).

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/com/hresult.h"
#include "platform/gdi/font_queries.h"
#include "platform/gdi/object_table.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr DWORD kWholeFile = 0;
constexpr BYTE kCollectionTag[4] = {'t', 't', 'c', 'f'};

// Where a request reads from: a FreeType table tag (0 for the file), the
// start of the data within it, and the data's size.
struct DataRange {
  FT_ULong tag = 0;
  FT_ULong start = 0;
  FT_ULong size = 0;
};

bool ReadRaw(FT_Face face, FT_ULong tag, FT_ULong offset, BYTE* into, FT_ULong length) {
  FT_ULong read = length;
  return FT_Load_Sfnt_Table(face, tag, static_cast<FT_Long>(offset), into, &read) == 0 &&
         read == length;
}

bool ReadFileU32(FT_Face face, FT_ULong offset, FT_ULong& value) {
  BYTE bytes[4] = {};
  if (!ReadRaw(face, kWholeFile, offset, bytes, sizeof bytes)) return false;
  value = (FT_ULong{bytes[0]} << 24) | (FT_ULong{bytes[1]} << 16) | (FT_ULong{bytes[2]} << 8) | bytes[3];
  return true;
}

bool IsCollectionFile(FT_Face face) {
  BYTE head[4] = {};
  return ReadRaw(face, kWholeFile, 0, head, sizeof head) && std::memcmp(head, kCollectionTag, 4) == 0;
}

// The file offset of the face's own offset table: 0 for a single font, the
// collection header's entry for the member otherwise.
bool MemberOffset(FT_Face face, int member, FT_ULong& offset) {
  offset = 0;
  if (!IsCollectionFile(face)) return true;
  FT_ULong count = 0;
  if (!ReadFileU32(face, 8, count) || static_cast<FT_ULong>(member) >= count) return false;
  return ReadFileU32(face, 12 + 4 * static_cast<FT_ULong>(member), offset);
}

// Finds what table names; false with the last error set when it names
// nothing in this font.
bool ResolveRange(FT_Face face, int member, DWORD table, DataRange& range) {
  FT_ULong fileSize = 0;
  if (FT_Load_Sfnt_Table(face, kWholeFile, 0, nullptr, &fileSize) != 0) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  BYTE tag[4] = {};
  std::memcpy(tag, &table, sizeof tag);
  if (table == kWholeFile || std::memcmp(tag, kCollectionTag, 4) == 0) {
    FT_ULong start = 0;
    if (table == kWholeFile && !MemberOffset(face, member, start)) {
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    if (table != kWholeFile && !IsCollectionFile(face)) {
      SetLastError(ERROR_NOT_FOUND);
      return false;
    }
    range = {kWholeFile, start, start <= fileSize ? fileSize - start : 0};
    return true;
  }
  range.tag = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  if (FT_Load_Sfnt_Table(face, range.tag, 0, nullptr, &range.size) != 0) {
    SetLastError(ERROR_NOT_FOUND);
    return false;
  }
  return true;
}

DWORD ReadRange(FT_Face face, int member, DWORD table, DWORD offset, void* buffer, DWORD length) {
  DataRange range;
  if (!ResolveRange(face, member, table, range)) return GDI_ERROR;
  if (offset > range.size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  const FT_ULong available = range.size - offset;
  if (!buffer || length == 0) return static_cast<DWORD>(available);
  const FT_ULong count = std::min<FT_ULong>(length, available);
  if (count > 0 && !ReadRaw(face, range.tag, range.start + offset, static_cast<BYTE*>(buffer), count)) {
    SetLastError(ERROR_READ_FAULT);
    return GDI_ERROR;
  }
  return static_cast<DWORD>(count);
}

}  // namespace

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buffer, DWORD length) {
  const std::shared_ptr<const CFontObject> font = SelectedFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  const CRealisedFont& realised = *font->realised;
  return realised.WithFace([&](FT_Face face) {
    return ReadRange(face, realised.CollectionIndex(), table, offset, buffer, length);
  });
}
