/*
 * Builds the watermark's XPS markup as text. One part is a ResourceDictionary holding one keyed
 * VisualBrush, whose visual is the glyph and frame elements, once or as a grid of placed copies.
 * The other is a page Canvas that loads that dictionary by part name and fills a page-sized
 * rectangle with the brush. BuildDictionaryMarkup runs BuildBrush, which runs the layout and then
 * BuildVisual. BuildPageMarkup returns E_PENDING while state has no dictionary part name. Each
 * builder stops at its first failing step and assigns its out buffer only after every step
 * succeeded.
 */
#include "driver/xps/filter/filters/watermark/composition/canvas_markup.h"

#include <utility>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/composition/affine_matrix.h"
#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"
#include "driver/xps/filter/filters/watermark/composition/frame_markup.h"
#include "driver/xps/filter/filters/watermark/composition/glyph_run_markup.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"

namespace {

// The page's markup namespace and its namespace of resource keys.
constexpr char16_t kDictionaryTemplate[] =
    u"<ResourceDictionary xmlns=\"%ws\" xmlns:x=\"%ws\">%ws</ResourceDictionary>";

// The placement of one copy: turned about the origin, then moved.
CWideBuffer PlacementAttribute(double rotation, double x, double y) {
  CAffineMatrix placement;
  // Rotating before translating turns each copy about its own origin, so the grid offsets
  // themselves are not turned.
  placement.Rotate(rotation);
  placement.Translate(x, y);
  return placement.FormatRenderTransform();
}

CWideBuffer FormatBox(const LayoutBox& box) {
  // The four numbers come in x,y,width,height order, the form Viewbox and Viewport take.
  CWideBuffer text;
  text.Format(u"%ws,%ws,%ws,%ws", FormatNumber(box.x).Text(), FormatNumber(box.y).Text(),
              FormatNumber(box.width).Text(), FormatNumber(box.height).Text());
  return text;
}

// The grid of a repeated watermark: rows of copies, the offsets grown by
// repeated addition so that every copy lands where the layout counted it.
void AppendCopies(CWideBuffer& visual, const WatermarkLayout& layout, LPCWSTR glyphs, LPCWSTR frame) {
  // One buffer serves every cell; each Format replaces its contents.
  CWideBuffer copy;
  double y = 0.0;
  // Copies go row by row. For a tile 100 by 50, with 2 rows and 3 columns, they land at x 0, 100
  // and 200 on y 0, then again on y 50.
  for (int row = 0; row < layout.brush.rows; ++row) {
    double x = 0.0;
    for (int column = 0; column < layout.brush.columns; ++column) {
      copy.Format(u"<Canvas %ws>%ws%ws</Canvas>", PlacementAttribute(layout.rotation, x, y).Text(), glyphs, frame);
      visual.Append(copy.Text());
      x += layout.tile.width;
    }
    y += layout.tile.height;
  }
}

}  // namespace

HRESULT BuildVisual(const WatermarkDrawingState& state, const WatermarkText& text, const WatermarkLayout& layout,
                    CWideBuffer& visual) {
  if (!state.params) return E_POINTER;
  CWideBuffer glyphs;
  CWideBuffer frame;
  HRESULT hr = BuildGlyphElement(state, text, layout, glyphs);
  if (SUCCEEDED(hr)) hr = BuildFrameElement(state, text, layout, frame);
  if (FAILED(hr)) return hr;
  // visual changes only at the end, so any failure leaves the caller's buffer as it was.
  return GuardedCall([&]() -> HRESULT {
    const WatermarkSettings& settings = state.params->settings;
    const CWideBuffer opacity = FormatOpacity(settings);
    CWideBuffer drawing;
    // With repeat 0, a single copy at the origin carries the rotation on the same Canvas as the
    // opacity. Otherwise the opacity sits on an outer Canvas around every copy.
    if (settings.repeat == 0) {
      drawing.Format(u"<Canvas Opacity=\"%ws\" %ws>%ws%ws</Canvas>", opacity.Get(),
                     PlacementAttribute(layout.rotation, 0, 0).Text(), glyphs.Text(), frame.Text());
    } else {
      drawing.Format(u"<Canvas Opacity=\"%ws\">", opacity.Get());
      AppendCopies(drawing, layout, glyphs.Text(), frame.Text());
      drawing.Append(u"</Canvas>");
    }
    visual = std::move(drawing);
    return S_OK;
  });
}

HRESULT BuildBrush(const WatermarkDrawingState& state, const WatermarkText& text, CWideBuffer& brush) {
  if (!state.params) return E_POINTER;
  WatermarkLayout layout;
  // A failure at any step skips the later ones and is returned.
  HRESULT hr = ComputeWatermarkLayout(*state.params, state.layoutScale, text, &layout);
  CWideBuffer visual;
  if (SUCCEEDED(hr)) hr = BuildVisual(state, text, layout, visual);
  if (FAILED(hr)) return hr;
  return GuardedCall([&]() -> HRESULT {
    CWideBuffer key;
    // The attribute ends in a space so that it sits directly before TileMode.
    key.Format(u"x:Key=\"%ws\" ", kWatermarkBrushKey);
    CWideBuffer made;
    made.Format(
        u"<VisualBrush %wsTileMode=\"%ws\" Viewbox=\"%ws\" ViewboxUnits=\"Absolute\" Viewport=\"%ws\" "
        u"ViewportUnits=\"Absolute\"><VisualBrush.Visual>%ws</VisualBrush.Visual></VisualBrush>",
        key.Get(), u"None", FormatBox(layout.brush.viewbox).Text(), FormatBox(layout.brush.viewport).Text(),
        visual.Text());
    brush = std::move(made);
    return S_OK;
  });
}

HRESULT BuildDictionaryMarkup(const WatermarkDrawingState& state, CWideBuffer& markup) {
  if (!state.params || !state.fontManager) return E_POINTER;
  double pageWidth = 0;
  double pageHeight = 0;
  // A page extent that cannot be computed stops the build before the text is read.
  HRESULT hr = ComputePageExtent(*state.params, &pageWidth, &pageHeight);
  WatermarkText text;
  if (SUCCEEDED(hr)) hr = ReadWatermarkText(*state.fontManager, kWatermarkTextName, &text);
  CWideBuffer brush;
  if (SUCCEEDED(hr)) hr = BuildBrush(state, text, brush);
  if (FAILED(hr)) return hr;
  return GuardedCall([&]() -> HRESULT {
    CWideBuffer dictionary;
    // Without namespaces in state, XpsMarkupNamespaces() supplies them.
    const MarkupNamespaces& namespaces = state.namespaces ? *state.namespaces : XpsMarkupNamespaces();
    dictionary.Format(kDictionaryTemplate, namespaces.markup, namespaces.resourceKey, brush.Text());
    markup = std::move(dictionary);
    return S_OK;
  });
}

HRESULT BuildPageMarkup(const WatermarkDrawingState& state, CWideBuffer& markup) {
  if (!state.params) return E_POINTER;
  // Until the dictionary part has a name, the page cannot refer to it, so the caller gets
  // E_PENDING.
  if (IsEmptyText(state.dictionaryPartUri)) return E_PENDING;
  double pageWidth = 0;
  double pageHeight = 0;
  const HRESULT hr = ComputePageExtent(*state.params, &pageWidth, &pageHeight);
  if (FAILED(hr)) return hr;
  return GuardedCall([&]() -> HRESULT {
    const CWideBuffer width = FormatNumber(pageWidth);
    const CWideBuffer height = FormatNumber(pageHeight);
    CWideBuffer rectangle;
    // For width w and height h, the path is "M 0,0 L 0,h w,h w,0 z", a closed rectangle over the
    // whole page.
    rectangle.Format(u"M 0,0 L 0,%ws %ws,%ws %ws,0 z", height.Get(), width.Get(), height.Get(), width.Get());
    // The name is made absolute here; one that already is stays as it is.
    LPCWSTR part = state.dictionaryPartUri[0] == u'/' ? state.dictionaryPartUri + 1 : state.dictionaryPartUri;
    CWideBuffer page;
    // The part name is escaped for its attribute; the brush key goes into the StaticResource
    // reference as it is.
    page.Format(
        u"<Canvas><Canvas.Resources><ResourceDictionary Source=\"/%ws\"/></Canvas.Resources>"
        u"<Path Data=\"%ws\" Fill=\"{StaticResource %ws}\"/></Canvas>",
        EscapeAttributeValue(part).Text(), rectangle.Text(), kWatermarkBrushKey);
    markup = std::move(page);
    return S_OK;
  });
}
