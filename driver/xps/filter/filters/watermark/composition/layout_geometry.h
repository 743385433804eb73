#pragma once
// Layout geometry: the numbers the watermark markup carries, from the
// settings, the paper record and the measured text. All in XPS units (1/96
// inch), y growing downwards.
//
// The drawing has coordinates of its own: the text box has its top-left
// corner near (0, 0); the drawing is turned about (0, 0) and, for a repeated
// watermark, copied along a grid; the brush then maps the part that matters
// onto the page. Turning about a corner does not move the result on the
// page, because the brush centres the turned drawing's bounding box on the
// requested position.
//
//   input (params, scale, WatermarkText) -> ComputeWatermarkLayout -> markup
//
// The steps are declared one by one so that each can be checked alone.

#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"

struct LayoutPoint {
  double x = 0;
  double y = 0;
};

struct LayoutBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The printable area in the page's orientation: its size and its left and
// top margins.
struct PrintableArea {
  double width = 0;
  double height = 0;
  double marginX = 0;
  double marginY = 0;
};

// The circle frame: two arcs from start to opposite and back.
struct CircleFrame {
  LayoutPoint start;
  LayoutPoint opposite;
  double radiusX = 0;
  double radiusY = 0;
};

// How the brush paints the drawing onto the page, and the grid of copies
// the drawing holds (1 by 1 for a single watermark). Copy (row i, column j)
// is moved by (j x tile width, i x tile height) after the turn.
struct BrushPlacement {
  LayoutBox viewbox;
  LayoutBox viewport;
  int columns = 1;
  int rows = 1;
};

struct WatermarkLayout {
  double pageWidth = 0;
  double pageHeight = 0;
  // The drawing's turn in degrees: the settings' angle negated, since the
  // angle counts counter-clockwise on a page whose y axis points down.
  double rotation = 0;
  LayoutBox textBox;
  LayoutBox tile;
  BrushPlacement brush;
  // Where the glyphs' origin goes inside the text box.
  LayoutPoint glyphOrigin;
  LayoutBox squareFrame;
  CircleFrame circleFrame;
};

// The most copies a repeated watermark draws. Real sheets stay far below
// it (a one-point text on an A0 sheet makes some 12,000); a paper record
// that asks for more is refused instead of building markup without bound.
inline constexpr long kMaxWatermarkCopies = 100000;

// The job's dots per inch: 600 for resolution index 0, 1200 for index 1.
// E_POINTER for a null out; E_PENDING when the parameters carry no
// resolution reference; E_FAIL for another index.
HRESULT GetDotsPerInch(const WatermarkParams& params, int* dpi);

// dots / dpi * 96, in double precision in that order.
double DotsToUnits(LONG dots, int dpi);

// The page's width and height: the paper's dot sizes in units, exchanged
// for landscape. E_FAIL when either is not greater than 0; E_INVALIDARG for
// an orientation other than 0 and 1; the failures of GetDotsPerInch.
HRESULT ComputePageExtent(const WatermarkParams& params, double* width, double* height);

// The printable size and the left and top margins in the page's
// orientation (in landscape the printable width comes from the printable
// height, the left margin from the top one). Failures as GetDotsPerInch.
HRESULT ComputePrintableArea(const WatermarkParams& params, PrintableArea* area);

// Where a single watermark's centre goes: positionX and positionY are
// percent of half the printable width and height from its centre, x to the
// right and y upwards (100, 100 is the top-right corner of the printable
// area).
LayoutPoint ComputeAnchorPoint(const WatermarkSettings& settings, const PrintableArea& area);

// The centre of the printable area, which a repeated watermark's grid is
// phased on.
LayoutPoint ComputePrintableCentre(const PrintableArea& area);

// The thickness of the frame's stroke: pointSize x 0.16 units (72 points
// give 11.52).
double FrameStrokeThickness(int pointSize);

// The box of the text, grown by the scale and by the frame's stroke
// (pointSize x 0.16 when frame is not 0), at least as wide as high.
LayoutBox ComputeTextBox(const WatermarkText& text, LONG frame, double scale);

// The text box turned by rotation degrees about (0, 0), its bounding box
// taken and given 16 units of margin on every side.
LayoutBox ComputeTileBox(const LayoutBox& textBox, double rotation);

// A single watermark: the tile painted unscaled with its centre on anchor.
BrushPlacement PlaceSingleBrush(const LayoutBox& tile, LayoutPoint anchor);

// A repeated watermark: the drawing covers the page at scale 1, its copy
// centres on the printable centre moved by positionX and positionY percent
// of a tile, with enough columns and rows to reach past the right and
// bottom edges. E_INVALIDARG when that takes more than kMaxWatermarkCopies
// copies (or the tile is not a finite positive size).
HRESULT PlaceRepeatedBrush(const LayoutBox& tile, LayoutPoint centre, const WatermarkSettings& settings,
                           double pageWidth, double pageHeight, BrushPlacement* placement);

// The origin of the glyphs: the text's line box centred in the text box of
// the given scale, the baseline where the descent ends above its bottom,
// moved by the text's origin shift.
LayoutPoint ComputeGlyphOrigin(const WatermarkText& text, double scale);

// The frames around the text at the given scale: a rectangle of the text's
// proportions (a square when the text is taller than wide), and an ellipse
// through the middle of its left and right sides (a circle when the text is
// at least as tall as wide).
LayoutBox ComputeSquareFrame(const WatermarkText& text, double scale);
CircleFrame ComputeCircleFrame(const WatermarkText& text, double scale);

// Every step above for one drawing. The failures of ComputePageExtent,
// ComputePrintableArea and PlaceRepeatedBrush; E_POINTER for a null out.
// layout is written only on success.
HRESULT ComputeWatermarkLayout(const WatermarkParams& params, double scale, const WatermarkText& text,
                               WatermarkLayout* layout);
