#pragma once
// WatermarkText: what the drawing needs to know about the registered
// watermark text from the font side, asked once per drawing: its point size,
// whether the reader is to simulate bold or italic, its glyph run, and its
// measurements. The layout, the glyph element and the frame all read this
// one record, so the text is measured once per drawing rather than once per
// number, and a drawing can be composed from given measurements.

#include <vector>

#include "driver/xps/filter/fonts/cluster_record.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"

class CFontManager;

struct WatermarkText {
  int pointSize = 0;            // as registered
  bool needsSimulation = false;  // the font lacks the requested bold or italic
  // The glyph run in visual order (the glyph element's Indices).
  std::vector<USHORT> glyphs;
  std::vector<ClusterRecord> clusters;
  // The extent in XPS units with the descent in the height (W1, H1) and
  // without it (H0; the width does not change), and how far the first glyph
  // reaches left of the pen (the origin shift, dx and dy).
  double width = 0;
  double height = 0;
  double heightWithoutDescent = 0;
  double originShiftX = 0;
  double originShiftY = 0;
};

// Asks the manager for everything above about the text registered under
// name: GetPointSize, NeedsStyleSimulation, GetGlyphIndices, GetClusters and
// MeasureText with and without the descent, in this order. The first
// failure is returned and text is left as it was. E_POINTER for a null
// record; E_OUTOFMEMORY.
HRESULT ReadWatermarkText(CFontManager& fonts, LPCWSTR name, WatermarkText* text);
