// GdipMeasureDriverString: the box of a glyph run as a reader sets it.
//
// A document's glyph run names glyphs by index and leaves their placement
// to the reader, which advances by each glyph's nominal advance. Measuring
// the same glyphs the same way is the only width that agrees with the
// drawing: shaping the text again could choose other glyphs (a ligature
// the run does not use).

#include <hb.h>

#include <memory>

#include "platform/gdiplus/measuring_font.h"
#include "platform/gdiplus/objects.h"

GpStatus GdipMeasureDriverString(GpGraphics* graphics, const UINT16* text, INT length, const GpFont* font,
                                 const PointF* positions, INT flags, const GpMatrix* matrix, RectF* box) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!graphics || !font || !positions || !box || length < 0 || (length > 0 && !text)) return InvalidParameter;
  if (flags != DriverStringOptionsRealizedAdvance || matrix) return NotImplemented;

  *box = RectF{positions[0].X, positions[0].Y, 0, 0};
  if (length == 0) return Ok;
  const CRealisedFont& face = *font->face;
  double advanceUnits = 0;
  try {
    const std::shared_ptr<hb_font_t> measuringFont = MeasuringFontOf(face.Face());
    if (!measuringFont) return FontFamilyNotFound;
    const unsigned glyphCount = hb_face_get_glyph_count(hb_font_get_face(measuringFont.get()));
    for (INT i = 0; i < length; ++i) {
      if (text[i] >= glyphCount) return InvalidParameter;
      advanceUnits += hb_font_get_glyph_h_advance(measuringFont.get(), text[i]);
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  const LineBox line = LineBoxOf(*font, advanceUnits);
  box->Y = static_cast<REAL>(positions[0].Y - line.ascent);
  box->Width = static_cast<REAL>(line.width);
  box->Height = static_cast<REAL>(line.height);
  return Ok;
}
