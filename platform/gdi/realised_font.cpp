#include "platform/gdi/realised_font.h"

#include <algorithm>
#include <cmath>

namespace {

// The size a request without one gets: 12 points on a 96-pixel display.
constexpr int kDefaultPixelsPerEm = 16;
// FreeType's limit for a size in pixels.
constexpr int kMaxPixelsPerEm = 0xFFFF;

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

std::shared_ptr<const CRealisedFont> CRealisedFont::Make(std::shared_ptr<const CFontFace> face, FontFaceNames names,
                                                         LONG lfHeight) {
  std::shared_ptr<CRealisedFont> font(new CRealisedFont());
  font->pixelsPerEm_ = PixelsPerEmFor(lfHeight, face->Tables());
  font->face_ = std::move(face);
  font->names_ = std::move(names);
  return font;
}

LONG CRealisedFont::Scale(long fontUnits) const {
  return static_cast<LONG>(
      std::lround(static_cast<double>(fontUnits) * pixelsPerEm_ / static_cast<double>(UnitsPerEm())));
}
