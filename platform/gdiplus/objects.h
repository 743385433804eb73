#pragma once
// What the GDI+ handles of this layer hold. The font and family objects
// share the GDI layer's realised face, which keeps the face's file, index
// and metric tables.

#include <memory>

#include "platform/gdi/realised_font.h"
#include "platform/gdiplus/measure.h"

struct GpGraphics {
  HDC dc;
};

struct GpStringFormat {
  INT flags;
  bool shared;  // the generic typographic format: read-only, never freed
};

struct GpFont {
  std::shared_ptr<const CRealisedFont> face;
  REAL emSize;  // pixels
};

struct GpFontFamily {
  std::shared_ptr<const CRealisedFont> face;
};

// The face's cell, ascent and descent, in design units: the Windows metrics
// of OS/2 when they describe a cell, hhea's otherwise (as GDI does).
void CellUnits(const CRealisedFont& face, long& ascent, long& descent);

// A line of the font whose advances add up to advanceUnits design units, in
// the font's pixels: its width, its cell height, and the ascent of its cell
// (for a box placed by its baseline).
struct LineBox {
  double width = 0;
  double height = 0;
  double ascent = 0;
};
LineBox LineBoxOf(const GpFont& font, double advanceUnits);
