#pragma once
// The watermark's markup. The drawing - one framed text, or a grid of
// copies of it, in a canvas that carries the opacity - is the visual of a
// VisualBrush kept in a resource-dictionary part under kWatermarkBrushKey,
// so that every page with the same watermark shares one copy of it. The
// page itself receives a small canvas that references the dictionary part
// and fills a page-sized rectangle with the brush; it is inserted last in
// the page, so it is painted over the page's own content.
//
//   dictionary part:
//     <ResourceDictionary xmlns=... xmlns:x=...>
//       <VisualBrush x:Key="QXdmWatermarkKey" TileMode="None" Viewbox=...>
//         <VisualBrush.Visual>
//           <Canvas Opacity=... RenderTransform=...> Glyphs Path </Canvas>
//         </VisualBrush.Visual>
//       </VisualBrush>
//     </ResourceDictionary>
//   page:
//     <Canvas><Canvas.Resources><ResourceDictionary Source="/part"/>
//     </Canvas.Resources><Path Data="M 0,0 L ..." Fill="{StaticResource
//     QXdmWatermarkKey}"/></Canvas>
//
// Each builder returns HRESULT and leaves its out buffer as it was when it
// fails.

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/filters/watermark/composition/drawing_state.h"
#include "driver/xps/filter/filters/watermark/composition/layout_geometry.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"

// The key of the watermark's brush in its resource dictionary.
inline constexpr char16_t kWatermarkBrushKey[] = u"QXdmWatermarkKey";

// The drawing: a canvas with the opacity holding the glyph and frame
// elements, turned by the layout's rotation; for a repeated watermark, one
// inner canvas a copy, row by row, each turned and then moved by its place
// on the grid. The glyph and frame elements are built once and repeated
// unchanged. The failures of BuildGlyphElement and BuildFrameElement.
HRESULT BuildVisual(const WatermarkDrawingState& state, const WatermarkText& text, const WatermarkLayout& layout,
                    CWideBuffer& visual);

// The VisualBrush holding the visual, keyed kWatermarkBrushKey, painting
// once (TileMode "None": repetition lives in the visual) from the layout's
// viewbox to its viewport. Computes the layout from the state's parameters
// and layout scale and text: the failures of ComputeWatermarkLayout and
// BuildVisual.
HRESULT BuildBrush(const WatermarkDrawingState& state, const WatermarkText& text, CWideBuffer& brush);

// What the dictionary part holds: a ResourceDictionary in the markup
// namespace of the state's page (the original XPS one without), declaring
// the prefix x for the key in that flavour's key namespace, whose only
// content is the brush. Asks the state's font manager for the watermark text
// (ReadWatermarkText). E_POINTER when the state has no parameters or no
// font manager; E_FAIL when the page extent is not positive (checked
// before any font is asked); the failures of ReadWatermarkText and
// BuildBrush.
HRESULT BuildDictionaryMarkup(const WatermarkDrawingState& state, CWideBuffer& markup);

// What the page receives: a canvas referencing the dictionary part
// (dictionaryPartUri made absolute: "/" put before it unless it starts
// with one) and a rectangle over the whole page
// filled with the brush. Needs no font. E_POINTER when the state has no
// parameters; E_PENDING while it has no dictionary part name; E_FAIL when
// the page extent is not positive.
HRESULT BuildPageMarkup(const WatermarkDrawingState& state, CWideBuffer& markup);
