// Text metrics, glyph ABC widths and font object requests of a context.

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/com/hresult.h"
#include "platform/gdi/font_metrics.h"
#include "platform/gdi/font_queries.h"
#include "platform/gdi/object_table.h"
#include "platform/kernel/kernel.h"

namespace {

// A glyph's ABC widths from its outline in font units, scaled by the font:
// scaling the three edges (origin, ink left, ink right, advance) rather than
// the three widths keeps A + B + C equal to the scaled advance.
bool MeasureGlyph(const CRealisedFont& font, FT_Face face, WORD glyph, ABC& widths) {
  if (glyph >= face->num_glyphs ||
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    return false;
  }
  const FT_Glyph_Metrics& metrics = face->glyph->metrics;
  const LONG inkLeft = font.Scale(metrics.horiBearingX);
  const LONG inkRight = font.Scale(metrics.horiBearingX + metrics.width);
  const LONG advance = font.Scale(metrics.horiAdvance);
  widths.abcA = inkLeft;
  widths.abcB = static_cast<UINT>(inkRight - inkLeft);
  widths.abcC = advance - inkRight;
  return true;
}

}  // namespace

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<const CFontObject> font = SelectedFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FillTextMetrics(*font, *metrics);
  return TRUE;
}

BOOL GetCharABCWidthsI(HDC dc, UINT first, UINT count, const WORD* glyphs, ABC* widths) {
  const std::shared_ptr<const CFontObject> font = SelectedFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!widths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const CRealisedFont& realised = *font->realised;
  const bool measured = realised.WithFace([&](FT_Face face) {
    for (UINT i = 0; i < count; ++i) {
      const UINT glyph = glyphs ? glyphs[i] : first + i;
      if (glyph > 0xFFFF || !MeasureGlyph(realised, face, static_cast<WORD>(glyph), widths[i])) {
        return false;
      }
    }
    return true;
  });
  if (!measured) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  const std::shared_ptr<const CFontObject> font = FindFont(object);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!buffer) return static_cast<int>(sizeof(LOGFONTW));
  if (size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::size_t copied = std::min(static_cast<std::size_t>(size), sizeof(LOGFONTW));
  std::memcpy(buffer, &font->logFont, copied);
  return static_cast<int>(copied);
}
