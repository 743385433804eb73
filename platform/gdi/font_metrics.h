#pragma once
// The text and outline metrics of a font object, at its realised size, from
// the face's OS/2, hhea, head and post tables (the values the platform's own
// rasteriser reports, without its hinting).

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"

void FillTextMetrics(const CFontObject& font, TEXTMETRICW& metrics);

// The whole OUTLINETEXTMETRICW of the font: the fixed part followed by its
// four strings, laid out as GetOutlineTextMetricsW hands it out.
std::vector<BYTE> BuildOutlineTextMetrics(const CFontObject& font);
