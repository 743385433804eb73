// The frame element: exact markup of the circle and the square for wide and
// tall texts, no element for other frame values, and the stroke's colour.

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/filters/watermark/composition/frame_markup.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::A4Params;
using comptest::MeasuredText;
using comptest::Utf8;

// One frame value, the measured text size, and the exact element expected for it.
struct FrameCase {
  const char* name;
  LONG frame;
  double width;
  double height;
  const char* element;
};

class FrameMarkupTest : public ::testing::TestWithParam<FrameCase> {};

// A text measured at width x height, framed at scale 1.5, 72 points (a
// stroke of 11.52), drawn in colour #FF0080.
TEST_P(FrameMarkupTest, PathOfTheFrameBoxes) {
  const FrameCase& c = GetParam();
  LONG resolution = 0;
  WatermarkParams params = A4Params(&resolution);
  params.settings.frame = c.frame;
  ASSERT_EQ(S_OK, params.settings.color.AssignCopy(u"#FF0080"));
  // The height without descent equals the height, so the descent plays no part in these boxes.
  const WatermarkText text = MeasuredText(c.width, c.height, c.height, 72);
  WatermarkLayout layout;
  ASSERT_EQ(S_OK, ComputeWatermarkLayout(params, 1.5, text, &layout));
  WatermarkDrawingState state;
  state.params = &params;
  state.layoutScale = 1.5;
  CWideBuffer element;
  // Every row must overwrite this, even the rows that expect an empty string.
  element.Assign(u"stale");
  ASSERT_EQ(S_OK, BuildFrameElement(state, text, layout, element));
  EXPECT_EQ(c.element, Utf8(element));
}

// At scale 1.5, 200 × 50 becomes 300 × 75, so the wide circle is an ellipse with radii 150 and
// 37.5 drawn as two half arcs from (0, 37.5). The tall 40 × 60 becomes 60 × 90, and its circle and
// square both take the larger side, 90. Frame values other than 1 and 2 produce no element. The
// stroke 11.52 is 0.16 of 72 points.
const FrameCase kFrames[] = {
    {"NoFrame", 0, 200, 50, ""},
    {"UnknownFrameDrawsNone", 3, 200, 50, ""},
    {"NegativeFrameDrawsNone", -1, 200, 50, ""},
    {"WideCircleIsAnEllipse", 1, 200, 50,
     "<Path Stroke=\"#FF0080\" StrokeThickness=\"11.520000\"><Path.Data><PathGeometry>"
     "<PathFigure StartPoint=\"0.000000,37.500000\" IsClosed=\"true\">"
     "<ArcSegment Point=\"300.000000,37.500000\" Size=\"150.000000,37.500000\" RotationAngle=\"0\" "
     "IsLargeArc=\"true\" SweepDirection=\"Clockwise\"/>"
     "<ArcSegment Point=\"0.000000,37.500000\" Size=\"150.000000,37.500000\" RotationAngle=\"0\" "
     "IsLargeArc=\"true\" SweepDirection=\"Clockwise\"/>"
     "</PathFigure></PathGeometry></Path.Data></Path>"},
    {"TallCircleIsACircle", 1, 40, 60,
     "<Path Stroke=\"#FF0080\" StrokeThickness=\"11.520000\"><Path.Data><PathGeometry>"
     "<PathFigure StartPoint=\"0.000000,45.000000\" IsClosed=\"true\">"
     "<ArcSegment Point=\"90.000000,45.000000\" Size=\"45.000000,45.000000\" RotationAngle=\"0\" "
     "IsLargeArc=\"true\" SweepDirection=\"Clockwise\"/>"
     "<ArcSegment Point=\"0.000000,45.000000\" Size=\"45.000000,45.000000\" RotationAngle=\"0\" "
     "IsLargeArc=\"true\" SweepDirection=\"Clockwise\"/>"
     "</PathFigure></PathGeometry></Path.Data></Path>"},
    {"WideSquareIsARectangle", 2, 200, 50,
     "<Path Stroke=\"#FF0080\" StrokeThickness=\"11.520000\" StrokeLineJoin=\"Round\"><Path.Data><PathGeometry>"
     "<PathFigure StartPoint=\"0.000000,0.000000\" IsClosed=\"true\">"
     "<PolyLineSegment Points=\"300.000000,0.000000 300.000000,75.000000 0.000000,75.000000\" />"
     "</PathFigure></PathGeometry></Path.Data></Path>"},
    {"TallSquareIsASquare", 2, 40, 60,
     "<Path Stroke=\"#FF0080\" StrokeThickness=\"11.520000\" StrokeLineJoin=\"Round\"><Path.Data><PathGeometry>"
     "<PathFigure StartPoint=\"0.000000,0.000000\" IsClosed=\"true\">"
     "<PolyLineSegment Points=\"90.000000,0.000000 90.000000,90.000000 0.000000,90.000000\" />"
     "</PathFigure></PathGeometry></Path.Data></Path>"},
};
INSTANTIATE_TEST_SUITE_P(Rows, FrameMarkupTest, ::testing::ValuesIn(kFrames), CaseName());

class FrameStrokeTest : public comptest::CompositionTest {};

TEST_F(FrameStrokeTest, DensityModeStrokesInTheTextsGreyWithThePointSizesThickness) {
  LONG resolution = 0;
  WatermarkParams params = A4Params(&resolution);
  params.settings.frame = 2;
  // In density mode at 50, the grey is 255 × 0.5 ≈ 128, or 0x80 in each channel, hence #808080;
  // the thickness 4 is again 0.16 of the 25 points.
  params.settings.colorMode = 1;
  params.settings.density = 50;
  const WatermarkText text = MeasuredText(200, 50, 40, 25);
  WatermarkLayout layout;
  ASSERT_EQ(S_OK, ComputeWatermarkLayout(params, 1.5, text, &layout));
  WatermarkDrawingState state;
  state.params = &params;
  CWideBuffer element;
  ASSERT_EQ(S_OK, BuildFrameElement(state, text, layout, element));
  const auto document = comptest::ParseMarkup(element);
  EXPECT_EQ("#808080", comptest::SelectText(document, "/Path/@Stroke"));
  EXPECT_EQ("4.000000", comptest::SelectText(document, "/Path/@StrokeThickness"));
}

TEST_F(FrameStrokeTest, RefusalsLeaveTheElementAlone) {
  LONG resolution = 0;
  WatermarkParams params = A4Params(&resolution);
  params.settings.frame = 1;
  // A frame that needs a stroke colour, with no colour set, is refused before the empty layout is
  // looked at.
  params.settings.color.Reset();
  WatermarkDrawingState state;
  state.params = &params;
  CWideBuffer element;
  element.Assign(u"untouched");
  EXPECT_EQ(E_INVALIDARG, BuildFrameElement(state, MeasuredText(200, 50, 40), WatermarkLayout{}, element));
  state.params = nullptr;
  // Without params the answer is E_POINTER, and the element still holds its old text.
  EXPECT_EQ(E_POINTER, BuildFrameElement(state, MeasuredText(200, 50, 40), WatermarkLayout{}, element));
  EXPECT_EQ("untouched", Utf8(element));
}

}  // namespace
