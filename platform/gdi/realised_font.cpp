#include "platform/gdi/realised_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/com/hresult.h"

namespace {

// The size a request without one gets: 12 points on a 96-pixel display.
constexpr int kDefaultPixelsPerEm = 16;
// FreeType's limit for a size in pixels.
constexpr int kMaxPixelsPerEm = 0xFFFF;

FontMetricTables ReadTables(FT_Face face) {
  FontMetricTables tables;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    tables.hasOs2 = true;
    tables.os2 = *os2;
  }
  if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    tables.hhea = *hhea;
  }
  if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD))) {
    tables.head = *head;
  }
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    tables.post = *post;
  }
  return tables;
}

// A negative height is the em height; a positive one the cell height
// (ascent plus descent, as the Windows metrics of OS/2 give them).
int PixelsPerEmFor(LONG lfHeight, const FontMetricTables& tables) {
  if (lfHeight < 0) return -lfHeight;
  if (lfHeight == 0) return kDefaultPixelsPerEm;
  long cell = tables.hasOs2 ? static_cast<long>(tables.os2.usWinAscent) + tables.os2.usWinDescent : 0;
  if (cell <= 0) cell = static_cast<long>(tables.hhea.Ascender) - tables.hhea.Descender;
  if (cell <= 0) return lfHeight;
  const double ppem = static_cast<double>(lfHeight) * tables.head.Units_Per_EM / static_cast<double>(cell);
  return static_cast<int>(std::clamp(std::lround(ppem), 1L, static_cast<long>(kMaxPixelsPerEm)));
}

}  // namespace

std::shared_ptr<const CRealisedFont> CRealisedFont::Open(const std::string& file, int index,
                                                         FontFaceNames names, LONG lfHeight,
                                                         DWORD& error) {
  try {
    std::shared_ptr<CRealisedFont> font(new CRealisedFont());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    font->library_.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    font->face_.reset(face);
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      error = ERROR_NOT_SUPPORTED;
      return nullptr;
    }
    font->file_ = file;
    font->index_ = index;
    font->names_ = std::move(names);
    font->tables_ = ReadTables(face);
    font->tables_.head.Units_Per_EM = face->units_per_EM;
    font->pixelsPerEm_ = PixelsPerEmFor(lfHeight, font->tables_);
    return font;
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
}

LONG CRealisedFont::Scale(long fontUnits) const {
  return static_cast<LONG>(
      std::lround(static_cast<double>(fontUnits) * pixelsPerEm_ / static_cast<double>(UnitsPerEm())));
}
