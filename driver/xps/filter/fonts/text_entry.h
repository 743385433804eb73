#pragma once
// TextEntry: one text registered with a font manager, with the font it is
// drawn with and its glyph run.

#include <string>
#include <vector>

#include "driver/xps/filter/fonts/cluster_record.h"
#include "driver/xps/filter/fonts/font_style.h"
#include "platform/com/types.h"

struct TextEntry {
  std::u16string text;
  // The requested face at registration, then the face of the font used.
  std::u16string faceName;
  int pointSize = 0;
  // The requested style at registration, then the style of the font used.
  FontStyle style = FontStyle::Regular;
  // As registered; never changed.
  FontStyle requestedStyle = FontStyle::Regular;
  // The text's glyph run (visual order).
  std::vector<WORD> glyphs;
  std::vector<ClusterRecord> clusters;
  // 1 when the font lacks the requested style and fell back to Regular: the
  // reader is to simulate bold or italic.
  int styleSimulation = 0;
};
