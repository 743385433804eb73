#pragma once
// The keys under which pages of one job share the watermark's resource
// parts through the resource cache. Pages share a font part when the keys of
// their font objects match (CEmbeddedFont::GetKey: face, style and the texts
// of its subset), and a resource-dictionary part when their dictionary keys
// match. A dictionary key must therefore change with everything the drawing
// depends on, or a page would be painted with another page's drawing.

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/filters/watermark/composition/markup_namespaces.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"
#include "driver/xps/filter/fonts/font_style.h"

// "%d_%ws_%d_%d_%d_%d_%d_%d_%ws_%d_%d_%d_%d_%d_%d_%d" filled with: enabled,
// text, fontSize, density, positionX, positionY, transparency, angle, the
// effective colour (FormatEffectiveColor), frame, repeat, fontStyle, and
// the paper's widthDot, heightDot, left margin in the page's orientation
// (marginDotX in portrait, marginDotY otherwise) and the orientation; then
// "_%d_%d_%d_%d" with the printable width and height in dots, the top margin
// in the page's orientation and the resolution index.
//
// The last four values extend the key the filter has always used: the
// drawing is placed with the printable area, the top margin and the
// resolution too, so two pages differing only in one of them must not share
// a drawing. A resolution reference that is missing counts as -1.
// Throws CXDException (E_OUTOFMEMORY; E_INVALIDARG for an empty colour).
CWideBuffer MakeWatermarkKey(const WatermarkParams& params);

// "%ws_%ws_%d": the watermark key, the face name of the font actually used
// and that font's FontStyle code. The font name of the settings does not
// enter: two requests that end up with the same face share the part. A
// dictionary written in other than the original XPS namespaces (for an
// OpenXPS page) gets "_" and its markup namespace after that, so pages of
// the two flavours never share a part, while pages of the original flavour
// keep the key the filter has always used.
// Throws CXDException (E_OUTOFMEMORY).
CWideBuffer MakeDictionaryKey(const WatermarkParams& params, LPCWSTR faceName, FontStyle fontStyle,
                              const MarkupNamespaces& namespaces = XpsMarkupNamespaces());
