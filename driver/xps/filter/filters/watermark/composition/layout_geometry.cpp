/*
 * Computes every number the watermark markup carries, in 1/96-inch units. ComputeWatermarkLayout
 * runs the steps in order. It first takes the page extent and printable area from the paper's dot
 * sizes and the job's resolution. Then it grows the text box by scale and frame stroke, turns and
 * bounds that box into a tile, and places the brush for a single or repeated mark. Last come the
 * glyph origin and both frame shapes. Results collect in a local layout that is copied out only
 * when every step has succeeded.
 */
#include "driver/xps/filter/filters/watermark/composition/layout_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "driver/xps/filter/printticket/orientation_resolution.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Space left around the turned text box on every side of a tile.
constexpr double kTileMargin = 16;

bool IsPortrait(const WatermarkParams& params) { return params.orientation == kOrientationPortrait; }

// Turns a point about (0, 0). With y pointing down, a positive angle turns clockwise on the page:
// (1, 0) at 90 degrees becomes (0, 1).
LayoutPoint Turn(LayoutPoint point, double cosine, double sine) {
  return {cosine * point.x - sine * point.y, sine * point.x + cosine * point.y};
}

// The column or row count that reaches past the page edge: ceil(span /
// step) truncated, or -1 when it is not a count the grid can hold.
long GridCount(double span, double step) {
  // The negated test also refuses NaN and infinity, such as from a zero step. For a span of 908
  // and a step of 200 the count is ceil(4.54) = 5.
  const double count = std::ceil(span / step);
  if (!(count >= 1 && count <= kMaxWatermarkCopies)) return -1;
  return static_cast<long>(count);
}

}  // namespace

HRESULT GetDotsPerInch(const WatermarkParams& params, int* dpi) {
  if (!dpi) return E_POINTER;
  if (!params.resolution) return E_PENDING;
  const LONG index = *params.resolution;
  if (index != 0 && index != 1) return E_FAIL;
  *dpi = kResolutionDotsPerInch[index];
  return S_OK;
}

// 4960 dots at 600 dpi give 4960 / 600 x 96 = 793.6 units.
double DotsToUnits(LONG dots, int dpi) { return static_cast<double>(dots) / dpi * 96; }

HRESULT ComputePageExtent(const WatermarkParams& params, double* width, double* height) {
  if (!width || !height) return E_POINTER;
  if (params.orientation != kOrientationLandscape && params.orientation != kOrientationPortrait) {
    return E_INVALIDARG;
  }
  int dpi = 0;
  const HRESULT hr = GetDotsPerInch(params, &dpi);
  if (FAILED(hr)) return hr;
  const PaperSize& paper = params.paperSettings.paper;
  double pageWidth = DotsToUnits(paper.widthDot, dpi);
  double pageHeight = DotsToUnits(paper.heightDot, dpi);
  if (!IsPortrait(params)) std::swap(pageWidth, pageHeight);
  // The negated comparison also rejects NaN sizes.
  if (!(pageWidth > 0 && pageHeight > 0)) return E_FAIL;
  *width = pageWidth;
  *height = pageHeight;
  return S_OK;
}

HRESULT ComputePrintableArea(const WatermarkParams& params, PrintableArea* area) {
  if (!area) return E_POINTER;
  int dpi = 0;
  const HRESULT hr = GetDotsPerInch(params, &dpi);
  if (FAILED(hr)) return hr;
  const PaperSize& paper = params.paperSettings.paper;
  const bool portrait = IsPortrait(params);
  // In landscape each printable size and margin comes from the other axis. No orientation check is
  // made here, so any value but portrait is handled as landscape.
  area->width = DotsToUnits(portrait ? paper.printableWidthDot : paper.printableHeightDot, dpi);
  area->height = DotsToUnits(portrait ? paper.printableHeightDot : paper.printableWidthDot, dpi);
  area->marginX = DotsToUnits(portrait ? paper.marginDotX : paper.marginDotY, dpi);
  area->marginY = DotsToUnits(portrait ? paper.marginDotY : paper.marginDotX, dpi);
  return S_OK;
}

LayoutPoint ComputeAnchorPoint(const WatermarkSettings& settings, const PrintableArea& area) {
  // positionY is negated so that positive values move up on a y-down page. With width 700, marginX
  // 20 and positionX 50, x is 1.5 x 350 + 20 = 545; positionY 100 gives marginY, the printable
  // top.
  return {(settings.positionX / 100.0 + 1) * (area.width * 0.5) + area.marginX,
          ((settings.positionY * -1.0) / 100 + 1) * (area.height * 0.5) + area.marginY};
}

LayoutPoint ComputePrintableCentre(const PrintableArea& area) {
  return {area.width * 0.5 + area.marginX, area.height * 0.5 + area.marginY};
}

double FrameStrokeThickness(int pointSize) { return pointSize * 0.16; }

LayoutBox ComputeTextBox(const WatermarkText& text, LONG frame, double scale) {
  const double stroke = frame != 0 ? FrameStrokeThickness(text.pointSize) : 0;
  LayoutBox box;
  // The box starts a quarter stroke up and left of (0, 0) and grows by half a stroke. At 72 points
  // with a frame and scale 1.5, x = y = -4.32, and a 200 x 80 text gets a 308.64 x 128.64 box.
  box.x = box.y = -(stroke * 0.25 * scale);
  box.width = (stroke * 0.5 + text.width) * scale;
  box.height = (stroke * 0.5 + text.height) * scale;
  if (box.height > box.width) box.width = box.height;
  return box;
}

LayoutBox ComputeTileBox(const LayoutBox& textBox, double rotation) {
  const double r = rotation * kPi / 180;
  const double cosine = std::cos(r);
  const double sine = std::sin(r);
  const LayoutPoint corners[] = {
      Turn({textBox.x, textBox.y}, cosine, sine),
      Turn({textBox.x + textBox.width, textBox.y}, cosine, sine),
      Turn({textBox.x + textBox.width, textBox.y + textBox.height}, cosine, sine),
      Turn({textBox.x, textBox.y + textBox.height}, cosine, sine),
  };
  // Bounding box of the four turned corners. A 100 x 50 box at (0, 0) turned 90 degrees spans x
  // -50..0 and y 0..100, so the tile is (-66, -16, 82, 132).
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const LayoutPoint& corner : corners) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y);
    maxY = std::max(maxY, corner.y);
  }
  return {minX - kTileMargin, minY - kTileMargin, (maxX - minX) + 2 * kTileMargin,
          (maxY - minY) + 2 * kTileMargin};
}

BrushPlacement PlaceSingleBrush(const LayoutBox& tile, LayoutPoint anchor) {
  BrushPlacement placement;
  placement.viewbox = tile;
  // tile.x and tile.y cancel, leaving the anchor less half the tile. Viewbox and viewport share a
  // size, so nothing is scaled: tile 82 x 132 with anchor (400, 500) gives viewport (359, 434).
  placement.viewport = {tile.x + (anchor.x - (tile.width * 0.5 + tile.x)),
                        (anchor.y - (tile.height * 0.5 + tile.y)) + tile.y, tile.width, tile.height};
  return placement;
}

HRESULT PlaceRepeatedBrush(const LayoutBox& tile, LayoutPoint centre, const WatermarkSettings& settings,
                           double pageWidth, double pageHeight, BrushPlacement* placement) {
  if (!placement) return E_POINTER;
  // The phase of the grid: where, left of and above the page's corner, the
  // first copy's tile starts so that a copy centre falls on the printable
  // centre moved by the position in percent of a tile. fmod keeps the sign
  // of its dividend, so both end in (-tile, 0].
  double px = std::fmod(((tile.width + centre.x) + tile.width * 0.5) + tile.width * (settings.positionX / 100.0),
                        tile.width);
  double py = std::fmod(((tile.height + centre.y) + tile.height * 0.5) +
                            tile.height * ((settings.positionY * -1.0) / 100),
                        tile.height);
  // Example: tile width 200, centre x 408, positionX 0. fmod(708, 200) = 108 becomes -92, so
  // column 2's centre lands at -92 + 400 + 100 = 408.
  if (px > 0) px -= tile.width;
  if (py > 0) py -= tile.height;

  // Spans are measured from the phase, which is at most 0, so the last column reaches past the far
  // edge: (816 + 92) / 200 gives 5 columns.
  const long columns = GridCount(pageWidth - px, tile.width);
  const long rows = GridCount(pageHeight - py, tile.height);
  if (columns < 0 || rows < 0 || columns * rows > kMaxWatermarkCopies) return E_INVALIDARG;

  // The drawing point (tile.x - px, tile.y - py) lands on the page corner, so the first copy's
  // tile begins px and py off the page.
  placement->viewbox = {tile.x - px, tile.y - py, pageWidth, pageHeight};
  placement->viewport = {0, 0, pageWidth, pageHeight};
  placement->columns = static_cast<int>(columns);
  placement->rows = static_cast<int>(rows);
  return S_OK;
}

LayoutPoint ComputeGlyphOrigin(const WatermarkText& text, double scale) {
  const double w1 = text.width;
  const double h1 = text.height;
  const double h0 = text.heightWithoutDescent;
  // At scale 1, x is 0 and y is h0. At scale 1.5, a 200 x 80 text with h0 64 gets x 50 and y 40 -
  // 16 + 60 = 84, centring the line in its 300 x 120 box.
  double x = (scale - 1) * w1 * 0.5;
  const double y = h1 * 0.5 - (h1 - h0) + h1 * scale * 0.5;
  // A text taller than wide sits in the middle of a square box.
  if (h1 > w1) x = (h1 - w1) * scale * 0.5 + x;
  return {text.originShiftX + x, text.originShiftY + y};
}

LayoutBox ComputeSquareFrame(const WatermarkText& text, double scale) {
  LayoutBox box{0, 0, text.width * scale, text.height * scale};
  if (box.height > box.width) box.width = box.height;
  return box;
}

CircleFrame ComputeCircleFrame(const WatermarkText& text, double scale) {
  CircleFrame circle;
  circle.start = {0, text.height * scale * 0.5};
  circle.opposite = {text.width * scale, text.height * scale * 0.5};
  circle.radiusX = text.width * scale * 0.5;
  circle.radiusY = text.height * scale * 0.5;
  // A taller text makes a circle with the height as its diameter: for 100 x 300 both radii become
  // 150, and the opposite point moves to x 300.
  if (circle.radiusY > circle.radiusX) {
    circle.opposite.x = text.height * scale;
    circle.radiusX = circle.radiusY;
  }
  return circle;
}

HRESULT ComputeWatermarkLayout(const WatermarkParams& params, double scale, const WatermarkText& text,
                               WatermarkLayout* layout) {
  if (!layout) return E_POINTER;
  // Filled locally so that *layout stays unchanged on every failure.
  WatermarkLayout computed;
  HRESULT hr = ComputePageExtent(params, &computed.pageWidth, &computed.pageHeight);
  PrintableArea area;
  if (SUCCEEDED(hr)) hr = ComputePrintableArea(params, &area);
  if (FAILED(hr)) return hr;

  const WatermarkSettings& settings = params.settings;
  computed.rotation = settings.angle * -1.0;
  computed.textBox = ComputeTextBox(text, settings.frame, scale);
  computed.tile = ComputeTileBox(computed.textBox, computed.rotation);
  // Any non-zero repeat selects the grid. That is the only placement that can fail, when it would
  // need more copies than the cap.
  if (settings.repeat != 0) {
    hr = PlaceRepeatedBrush(computed.tile, ComputePrintableCentre(area), settings, computed.pageWidth,
                            computed.pageHeight, &computed.brush);
    if (FAILED(hr)) return hr;
  } else {
    computed.brush = PlaceSingleBrush(computed.tile, ComputeAnchorPoint(settings, area));
  }
  computed.glyphOrigin = ComputeGlyphOrigin(text, scale);
  computed.squareFrame = ComputeSquareFrame(text, scale);
  computed.circleFrame = ComputeCircleFrame(text, scale);
  *layout = computed;
  return S_OK;
}
