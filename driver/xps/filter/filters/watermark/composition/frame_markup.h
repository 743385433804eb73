#pragma once
// The frame around the watermark text: one Path in the same coordinates,
// colour and canvas as the Glyphs element, drawn after it. Frame 1 is an
// ellipse through the middle of the text box's left and right sides (a
// circle when the text is at least as tall as wide), frame 2 a rectangle
// around the text box (a square when the text is taller than wide), both
// with the frame boxes of the layout.

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/filters/watermark/composition/drawing_state.h"
#include "driver/xps/filter/filters/watermark/composition/layout_geometry.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"

// The frame element of the settings' frame, stroked in the effective colour
// with a thickness of the point size x 0.16 units, or the empty text when
// frame is 0 or anything but 1 and 2. E_POINTER when the state has no
// parameters; E_INVALIDARG for an empty colour; E_OUTOFMEMORY.
HRESULT BuildFrameElement(const WatermarkDrawingState& state, const WatermarkText& text,
                          const WatermarkLayout& layout, CWideBuffer& element);
