// Layout geometry: page extent, printable area, anchor point, text box,
// tile, brush placement (single and repeated), glyph origin and frame
// boxes, checked against the worked A4 figures and hand-computed cases.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "driver/xps/filter/filters/watermark/composition/layout_geometry.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::A4Params;
using comptest::MeasuredText;
using comptest::Utf8;

// Numbers compared as the markup writes them; a zero's sign (an unframed
// text box starts at -0.0) means nothing to the geometry.
std::string N(double value) { return Utf8(FormatNumber(value + 0.0)); }
// Writes a box as "x,y,width,height" in the markup's six-decimal form, so each expectation is one
// string and a failure shows all four values together.
std::string Box(const LayoutBox& box) {
  return N(box.x) + "," + N(box.y) + "," + N(box.width) + "," + N(box.height);
}

// These are resolution indexes, not dots per inch. The params keep a pointer to one. By the extent
// rows, index 0 turns 4960 dots into 4960 / 600 * 96 = 793.6 units and index 1 gives 4960 / 1200 *
// 96 = 396.8.
LONG g600 = 0;
LONG g1200 = 1;

// One row of the extent table. The width and height texts go unread when result is a failure,
// since the test then only checks that the outputs kept their sentinel.
struct ExtentCase {
  const char* name;
  LONG orientation;
  const LONG* resolution;
  LONG widthDot;
  LONG heightDot;
  HRESULT result;
  const char* width;
  const char* height;
};

class PageExtentTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(PageExtentTest, DotsToUnitsInThePagesOrientation) {
  const ExtentCase& c = GetParam();
  WatermarkParams params = A4Params(c.resolution);
  params.orientation = c.orientation;
  params.paperSettings.paper.widthDot = c.widthDot;
  params.paperSettings.paper.heightDot = c.heightDot;
  // -1 is a sentinel: a failing call must leave it in place.
  double width = -1, height = -1;
  ASSERT_EQ(c.result, ComputePageExtent(params, &width, &height));
  if (FAILED(c.result)) {
    EXPECT_EQ(-1, width);  // nothing written
    return;
  }
  EXPECT_EQ(c.width, N(width));
  EXPECT_EQ(c.height, N(height));
}

// Orientation 1 keeps the sheet as given and 0 exchanges the sides, so 7015 dots at 600 dpi (7015
// / 600 * 96 = 1122.4) becomes the width in landscape. A side of zero or less gives E_FAIL, a null
// resolution E_PENDING and orientation 2 E_INVALIDARG.
const ExtentCase kExtents[] = {
    {"PortraitA4", 1, &g600, 4960, 7015, S_OK, "793.600000", "1122.400000"},
    {"LandscapeExchanges", 0, &g600, 4960, 7015, S_OK, "1122.400000", "793.600000"},
    {"Resolution1200HalvesTheExtent", 1, &g1200, 4960, 7015, S_OK, "396.800000", "561.200000"},
    {"ZeroWidthFails", 1, &g600, 0, 7015, E_FAIL, "", ""},
    {"NegativeHeightFails", 0, &g600, 4960, -5, E_FAIL, "", ""},
    {"NoResolutionReferenceIsNotSetUp", 1, nullptr, 4960, 7015, E_PENDING, "", ""},
    {"OrientationOutsideTheListIsRefused", 2, &g600, 4960, 7015, E_INVALIDARG, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, PageExtentTest, ::testing::ValuesIn(kExtents), CaseName());

// The params hold the address of the index, so changing the variable after A4Params changes the
// next result: index 0 gives 793.6, index 1 gives 396.8, and index 2 is refused with E_FAIL.
TEST(PageExtentTest, ResolutionIndexIsReadAtEveryUse) {
  LONG resolution = 0;
  const WatermarkParams params = A4Params(&resolution);
  double width = 0, height = 0;
  ASSERT_EQ(S_OK, ComputePageExtent(params, &width, &height));
  EXPECT_EQ("793.600000", N(width));
  resolution = 1;
  ASSERT_EQ(S_OK, ComputePageExtent(params, &width, &height));
  EXPECT_EQ("396.800000", N(width));
  resolution = 2;
  EXPECT_EQ(E_FAIL, ComputePageExtent(params, &width, &height));
}

// Portrait converts each dot count at 600 dpi, for example 4800 / 600 * 96 = 768 and 150 dots =
// 24. Landscape (orientation 0) swaps width with height and marginX with marginY, as the second
// expectation shows.
TEST(PrintableAreaTest, LandscapeTakesWidthFromPrintableHeightAndLeftMarginFromTop) {
  WatermarkParams params = A4Params(&g600);
  PaperSize& paper = params.paperSettings.paper;
  paper.printableWidthDot = 4800;   // 768 units
  paper.printableHeightDot = 6600;  // 1056 units
  paper.marginDotX = 60;            // 9.6 units
  paper.marginDotY = 150;           // 24 units
  PrintableArea area;
  ASSERT_EQ(S_OK, ComputePrintableArea(params, &area));
  EXPECT_EQ("768.000000,1056.000000,9.600000,24.000000",
            N(area.width) + "," + N(area.height) + "," + N(area.marginX) + "," + N(area.marginY));
  params.orientation = 0;
  ASSERT_EQ(S_OK, ComputePrintableArea(params, &area));
  EXPECT_EQ("1056.000000,768.000000,24.000000,9.600000",
            N(area.width) + "," + N(area.height) + "," + N(area.marginX) + "," + N(area.marginY));
}

struct AnchorCase {
  const char* name;
  LONG positionX;
  LONG positionY;
  const char* anchor;
};

class AnchorPointTest : public ::testing::TestWithParam<AnchorCase> {};

// The anchor is the printable centre moved by a percentage of half the printable area, with
// positive positionY moving up. So 50 percent right gives 396.8 + 0.5 * 380.8 = 587.2, and 50
// percent down gives 561.2 + 0.5 * 545.2 = 833.8.
TEST_P(AnchorPointTest, PercentOfHalfThePrintableArea) {
  WatermarkParams params = A4Params(&g600);
  params.settings.positionX = GetParam().positionX;
  params.settings.positionY = GetParam().positionY;
  PrintableArea area;
  ASSERT_EQ(S_OK, ComputePrintableArea(params, &area));
  const LayoutPoint anchor = ComputeAnchorPoint(params.settings, area);
  EXPECT_EQ(GetParam().anchor, N(anchor.x) + "," + N(anchor.y));
}

// A4 at 600 dpi: printable 761.6 x 1090.4 from (16, 16).
const AnchorCase kAnchors[] = {
    {"CentreOfThePrintableArea", 0, 0, "396.800000,561.200000"},
    {"TopRightCorner", 100, 100, "777.600000,16.000000"},
    {"BottomLeftCorner", -100, -100, "16.000000,1106.400000"},
    {"HalfWayRightAndDown", 50, -50, "587.200000,833.800000"},
    {"PastTheEdge", 200, 0, "1158.400000,561.200000"},
};
// Positions are not clamped: the PastTheEdge row puts the anchor at 396.8 + 2 * 380.8 = 1158.4,
// beyond the 793.6-unit page.
INSTANTIATE_TEST_SUITE_P(Rows, AnchorPointTest, ::testing::ValuesIn(kAnchors), CaseName());

struct TextBoxCase {
  const char* name;
  double width;
  double height;
  LONG frame;
  double scale;
  const char* box;
};

class TextBoxTest : public ::testing::TestWithParam<TextBoxCase> {};

// With no frame the box is the measured text at the origin, widened to the height when the text is
// taller (40 x 60 becomes 60 x 60). Any non-zero frame scales the box and adds the stroke: 200 *
// 1.5 + 2 * 4.32 = 308.64 wide, starting at -4.32.
TEST_P(TextBoxTest, ScaledWithTheStrokeAndAtLeastAsWideAsHigh) {
  const TextBoxCase& c = GetParam();
  EXPECT_EQ(c.box, Box(ComputeTextBox(MeasuredText(c.width, c.height, c.height, 72), c.frame, c.scale)));
}

const TextBoxCase kTextBoxes[] = {
    {"NoFrame", 200, 60, 0, 1.0, "0.000000,0.000000,200.000000,60.000000"},
    {"TallTextIsSquare", 40, 60, 0, 1.0, "0.000000,0.000000,60.000000,60.000000"},
    // 72 points: a stroke of 11.52, a quarter of it (scaled) outside the origin.
    {"FramedGrowsByStrokeAndScale", 200, 60, 1, 1.5, "-4.320000,-4.320000,308.640000,98.640000"},
    {"AnyFrameValueCountsTheStroke", 200, 60, 5, 1.5, "-4.320000,-4.320000,308.640000,98.640000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, TextBoxTest, ::testing::ValuesIn(kTextBoxes), CaseName());

struct TileCase {
  const char* name;
  LayoutBox textBox;
  double rotation;
  const char* tile;
};

class TileBoxTest : public ::testing::TestWithParam<TileCase> {};

// The tile is the bounding box of the text box turned about its origin, grown by 16 on every side.
// At -45 a 200 x 60 box spans (200 + 60) * 0.707107 = 183.85, so the tile is 215.85 square and its
// top is -200 * 0.707107 - 16 = -157.42.
TEST_P(TileBoxTest, TurnedBoundsWithMargin) {
  EXPECT_EQ(GetParam().tile, Box(ComputeTileBox(GetParam().textBox, GetParam().rotation)));
}

const TileCase kTiles[] = {
    {"Unturned", {0, 0, 200, 60}, 0, "-16.000000,-16.000000,232.000000,92.000000"},
    {"WorkedAngle45", {0, 0, 200, 60}, -45, "-16.000000,-157.421356,215.847763,215.847763"},
    {"QuarterTurnExchangesSides", {0, 0, 200, 60}, -90, "-16.000000,-216.000000,92.000000,232.000000"},
    {"HalfTurn", {0, 0, 200, 60}, 180, "-216.000000,-76.000000,232.000000,92.000000"},
};
// At -90 the sides exchange and the box rises above the origin, with y running from -216. At 180
// the box lies left of and above the origin.
INSTANTIATE_TEST_SUITE_P(Rows, TileBoxTest, ::testing::ValuesIn(kTiles), CaseName());

// The worked example: A4 portrait, 600 dpi, angle 45, no frame, a text of
// 200 x 60 (48 without the descent) at 72 points.
class WorkedLayoutTest : public ::testing::Test {
 protected:
  // 48 is the text height without its descent, which becomes the glyph baseline at scale 1.
  WorkedLayoutTest() : params_(A4Params(&g600)), text_(MeasuredText(200, 60, 48)) { params_.settings.angle = 45; }

  WatermarkLayout Layout() {
    WatermarkLayout layout;
    EXPECT_EQ(S_OK, ComputeWatermarkLayout(params_, 1.0, text_, &layout));
    return layout;
  }

  WatermarkParams params_;
  WatermarkText text_;
};

// The rotation is the angle setting negated. A single copy's viewbox is the tile itself, and the
// viewport is that tile centred on the anchor: 396.8 - 215.847763 / 2 = 288.876118 and 561.2 -
// 107.923882 = 453.276118.
TEST_F(WorkedLayoutTest, SingleWatermarkCentresTheTileOnTheAnchor) {
  const WatermarkLayout layout = Layout();
  EXPECT_EQ("-45.000000", N(layout.rotation));
  EXPECT_EQ("-16.000000,-157.421356,215.847763,215.847763", Box(layout.brush.viewbox));
  EXPECT_EQ("288.876118,453.276118,215.847763,215.847763", Box(layout.brush.viewport));
  EXPECT_EQ(1, layout.brush.columns);
  EXPECT_EQ(1, layout.brush.rows);
  EXPECT_EQ("0.000000,48.000000", N(layout.glyphOrigin.x) + "," + N(layout.glyphOrigin.y));
}

// Only the viewport follows the position; the viewbox stays the tile, so the drawn copy itself is
// unchanged.
TEST_F(WorkedLayoutTest, PositionMovesTheSingleViewportOnly) {
  params_.settings.positionX = 100;
  params_.settings.positionY = 100;
  const WatermarkLayout layout = Layout();
  EXPECT_EQ("-16.000000,-157.421356,215.847763,215.847763", Box(layout.brush.viewbox));
  // The tile's centre on the top-right corner of the printable area (777.6, 16).
  EXPECT_EQ("777.600000,16.000000", N(layout.brush.viewport.x + layout.brush.viewport.width / 2) + "," +
                                        N(layout.brush.viewport.y + layout.brush.viewport.height / 2));
}

// Repeating paints the whole page, and the viewbox selects that much of a grid of tiles. It starts
// 126.819408 + 16 = 142.819408 into the grid, which is 2.5 tiles less 396.8 (and 3.5 tiles less
// 561.2 down). So 142.82 + 793.6 needs 5 tiles of 215.85 across, and 194.27 + 1122.4 needs 7 down.
TEST_F(WorkedLayoutTest, RepeatedWatermarkCoversThePageWithCopiesPhasedOnTheCentre) {
  params_.settings.repeat = 1;
  const WatermarkLayout layout = Layout();
  EXPECT_EQ("126.819408,36.845815,793.600000,1122.400000", Box(layout.brush.viewbox));
  EXPECT_EQ("0.000000,0.000000,793.600000,1122.400000", Box(layout.brush.viewport));
  EXPECT_EQ(5, layout.brush.columns);
  EXPECT_EQ(7, layout.brush.rows);
  // The copy in row 3 and column 2 lands on the printable centre: its tile's
  // centre, moved by its place on the grid, seen through the viewbox.
  const LayoutBox& tile = layout.tile;
  // Copies repeat every tile width, so column 2's centre in grid space is the tile centre plus two
  // widths. Subtracting the viewbox origin gives its place on the page.
  const double x = tile.x + tile.width * 0.5 + 2 * tile.width - layout.brush.viewbox.x;
  const double y = tile.y + tile.height * 0.5 + 3 * tile.height - layout.brush.viewbox.y;
  EXPECT_EQ("396.800000,561.200000", N(x) + "," + N(y));
}

// With repeat on, the position moves the grid's phase by a percentage of a tile rather than of the
// printable area: 50 moves the copies half a tile right, and 25 a quarter tile up.
TEST_F(WorkedLayoutTest, RepeatedPositionShiftsThePhaseByPercentOfATile) {
  params_.settings.repeat = 1;
  params_.settings.positionX = 50;
  params_.settings.positionY = 25;
  const WatermarkLayout layout = Layout();
  const LayoutBox& tile = layout.tile;
  // Some copy's centre sits half a tile right of and a quarter tile above
  // the printable centre, modulo the tile.
  const double x = tile.x + tile.width * 0.5 - layout.brush.viewbox.x;
  const double y = tile.y + tile.height * 0.5 - layout.brush.viewbox.y;
  // std::remainder against the tile size is zero only when the difference is a whole number of
  // tiles, which is all a repeating grid fixes; no particular copy is singled out.
  EXPECT_NEAR(0, std::remainder(x - (396.8 + tile.width * 0.5), tile.width), 1e-9);
  EXPECT_NEAR(0, std::remainder(y - (561.2 - tile.height * 0.25), tile.height), 1e-9);
  // The grid still starts at or left of and above the page's corner.
  EXPECT_LE(layout.brush.viewbox.x - tile.x, tile.width);
  EXPECT_GE(layout.brush.viewbox.x - tile.x, 0);
}

TEST(RepeatedBrushTest, PhaseOfExactlyZeroStartsTheFirstColumnAtTheLeftEdge) {
  // A tile 120 wide and a printable centre at 480: with positionX -50 the
  // phase is fmod(600, 120) = 0, which stays 0.
  const LayoutBox tile{-16, -16, 120, 120};
  const LayoutPoint centre{480, 480};
  WatermarkSettings settings;
  settings.positionX = -50;
  settings.positionY = -50;
  BrushPlacement placement;
  // The arguments are the tile, the printable centre, the settings, then the page width and height
  // in units. With phase 0 the viewbox starts at the tile's own origin, and 600 / 120 = 5 rows
  // suffice.
  ASSERT_EQ(S_OK, PlaceRepeatedBrush(tile, centre, settings, 960, 600, &placement));
  EXPECT_EQ("-16.000000,-16.000000,960.000000,600.000000", Box(placement.viewbox));
  EXPECT_EQ(8, placement.columns);  // 960 / 120 exactly: no column past the edge
  EXPECT_EQ(5, placement.rows);
}

// The columns preset to 42 reveal whether a refused call wrote to the placement.
TEST(RepeatedBrushTest, UnboundedGridsAreRefused) {
  WatermarkSettings settings;
  BrushPlacement placement;
  placement.columns = 42;
  // A sheet of INT_MAX dots is some 343 million units: billions of copies.
  const double huge = DotsToUnits(INT_MAX, 600);
  EXPECT_EQ(E_INVALIDARG, PlaceRepeatedBrush({-16, -16, 48, 48}, {100, 100}, settings, huge, huge, &placement));
  // A tile of zero width is refused as well, even on an ordinary page.
  EXPECT_EQ(E_INVALIDARG, PlaceRepeatedBrush({-16, -16, 0, 48}, {100, 100}, settings, 800, 1100, &placement));
  EXPECT_EQ(42, placement.columns);  // nothing written
  // At the limit itself the grid is built.
  ASSERT_EQ(S_OK, PlaceRepeatedBrush({0, 0, 1, 1}, {0.5, 0.5}, settings, 250, 400, &placement));
  EXPECT_EQ(kMaxWatermarkCopies, static_cast<long>(placement.columns) * placement.rows);
}

// The copy limit binds only repeated marks. A single mark on an INT_MAX-dot sheet is one copy and
// succeeds, while repeat = 1 on the same sheet makes ComputeWatermarkLayout return E_INVALIDARG.
TEST(RepeatedBrushTest, SingleWatermarkOnAHugeSheetIsStillOneCopy) {
  WatermarkParams params = A4Params(&g600);
  params.paperSettings.paper.widthDot = INT_MAX;
  params.paperSettings.paper.heightDot = INT_MAX;
  WatermarkLayout layout;
  ASSERT_EQ(S_OK, ComputeWatermarkLayout(params, 1.0, MeasuredText(200, 60, 48), &layout));
  EXPECT_EQ(1, layout.brush.columns * layout.brush.rows);
  params.settings.repeat = 1;
  EXPECT_EQ(E_INVALIDARG, ComputeWatermarkLayout(params, 1.0, MeasuredText(200, 60, 48), &layout));
}

struct OriginCase {
  const char* name;
  double width;
  double height;
  double heightWithoutDescent;
  double originShiftX;
  double scale;
  const char* origin;
};

class GlyphOriginTest : public ::testing::TestWithParam<OriginCase> {};

// The origin centres the text line in its scaled box and puts the baseline heightWithoutDescent
// below the line's top. At 1.5, 200 x 60 text sits in 300 x 90, giving x = (300 - 200) / 2 = 50
// and y = (90 - 60) / 2 + 48 = 63. originShiftX is added to x.
TEST_P(GlyphOriginTest, LineBoxCentredBaselineAboveTheDescent) {
  const OriginCase& c = GetParam();
  WatermarkText text = MeasuredText(c.width, c.height, c.heightWithoutDescent);
  text.originShiftX = c.originShiftX;
  const LayoutPoint origin = ComputeGlyphOrigin(text, c.scale);
  EXPECT_EQ(c.origin, N(origin.x) + "," + N(origin.y));
}

const OriginCase kOrigins[] = {
    {"Unscaled", 200, 60, 48, 0, 1.0, "0.000000,48.000000"},
    {"FramedScale", 200, 60, 48, 0, 1.5, "50.000000,63.000000"},
    {"TallTextCentredInItsSquare", 40, 60, 50, 0, 1.0, "10.000000,50.000000"},
    {"TallTextFramed", 40, 60, 50, 0, 1.5, "25.000000,65.000000"},
    {"OriginShiftAdded", 200, 60, 48, 3.25, 1.0, "3.250000,48.000000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, GlyphOriginTest, ::testing::ValuesIn(kOrigins), CaseName());

struct FrameBoxCase {
  const char* name;
  double width;
  double height;
  const char* square;
  const char* circle;  // start, opposite, radii
};

class FrameBoxTest : public ::testing::TestWithParam<FrameBoxCase> {};

// The square frame is the text box scaled by 1.5 and made at least as wide as high: 200 x 50 gives
// 300 x 75, and 40 x 60 gives 90 x 90. The circle runs from the middle of its left side to the
// middle of its right side, with radii of half its width and height.
TEST_P(FrameBoxTest, ProportionsOfTheTextBox) {
  const FrameBoxCase& c = GetParam();
  const WatermarkText text = MeasuredText(c.width, c.height, c.height);
  EXPECT_EQ(c.square, Box(ComputeSquareFrame(text, 1.5)));
  const CircleFrame circle = ComputeCircleFrame(text, 1.5);
  EXPECT_EQ(c.circle, N(circle.start.x) + "," + N(circle.start.y) + " " + N(circle.opposite.x) + "," +
                          N(circle.opposite.y) + " " + N(circle.radiusX) + "," + N(circle.radiusY));
}

const FrameBoxCase kFrameBoxes[] = {
    {"WideTextEllipseAndRectangle", 200, 50, "0.000000,0.000000,300.000000,75.000000",
     "0.000000,37.500000 300.000000,37.500000 150.000000,37.500000"},
    {"TallTextCircleAndSquare", 40, 60, "0.000000,0.000000,90.000000,90.000000",
     "0.000000,45.000000 90.000000,45.000000 45.000000,45.000000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, FrameBoxTest, ::testing::ValuesIn(kFrameBoxes), CaseName());

// widthDot 0 makes the page extent fail with E_FAIL, and the preset pageWidth of 42 shows the
// layout was left unwritten. A null output is reported as E_POINTER even with the same failing
// params, so that check comes first.
TEST(WatermarkLayoutTest, FailuresLeaveTheLayoutUnwritten) {
  WatermarkParams params = A4Params(&g600);
  params.paperSettings.paper.widthDot = 0;
  WatermarkLayout layout;
  layout.pageWidth = 42;
  EXPECT_EQ(E_FAIL, ComputeWatermarkLayout(params, 1.0, MeasuredText(200, 60, 48), &layout));
  EXPECT_EQ(42, layout.pageWidth);
  EXPECT_EQ(E_POINTER, ComputeWatermarkLayout(params, 1.0, MeasuredText(200, 60, 48), nullptr));
}

}  // namespace
