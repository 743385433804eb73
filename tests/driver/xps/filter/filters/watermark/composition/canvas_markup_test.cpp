// The visual, the brush and the page markup: the worked example to the
// character, single and repeated drawings, opacity, the page rectangle, and
// the refusals.

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/filters/watermark/composition/canvas_markup.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::A4Params;
using comptest::CountNodes;
using comptest::MeasuredText;
using comptest::SelectText;
using comptest::Utf8;

// The worked example's glyph run, expected to the character inside the brush. It is moved down 48,
// the text's height without the descent. The two spaces before Indices are part of the expected
// text.
constexpr char kWorkedGlyphs[] =
    "<Glyphs Fill=\"#808080\" FontUri=\"/font.odttf\" "
    "RenderTransform=\"1.000000,0.000000,0.000000,1.000000,0.000000,48.000000\" FontRenderingEmSize=\"96\" "
    "OriginX=\"0.000000\" OriginY=\"0.000000\" IsSideways=\"false\"  Indices=\"38;50;51;60\" "
    "UnicodeString=\"COPY\" />";

// The worked example: A4 portrait at 600 dpi, positions 0, angle 45, no
// frame, transparency 30, density 50, 72 points, a text of 200 x 60 (48
// without the descent).
class CanvasMarkupTest : public comptest::CompositionTest {
 protected:
  // state_.params points at params_, so changes a test makes to params_ reach the builders. The
  // page tests set resolution_ after construction and expect other sizes, so the params read it
  // through the pointer given to A4Params.
  CanvasMarkupTest() : params_(A4Params(&resolution_)), text_(MeasuredText(200, 60, 48)) {
    WatermarkSettings& settings = params_.settings;
    settings.angle = 45;
    settings.transparency = 30;
    settings.colorMode = 1;
    settings.density = 50;
    settings.fontSize = 72;
    state_.params = &params_;
    state_.fontPartUri = u"/font.odttf";
    state_.dictionaryPartUri = u"QXWatermark_RD_1700000000_12345_1.xml";
  }

  // Builds into a fresh buffer and expects S_OK; returned as UTF-8 for comparing with string
  // literals.
  std::string Brush() {
    CWideBuffer brush;
    EXPECT_EQ(S_OK, BuildBrush(state_, text_, brush));
    return Utf8(brush);
  }

  // Computes the layout first, as BuildVisual needs it, then parses the markup so tests can query
  // it with XPath.
  CComPtr<IXMLDOMDocument2> Visual() {
    WatermarkLayout layout;
    EXPECT_EQ(S_OK, ComputeWatermarkLayout(params_, state_.layoutScale, text_, &layout));
    CWideBuffer visual;
    EXPECT_EQ(S_OK, BuildVisual(state_, text_, layout, visual));
    return comptest::ParseMarkup(visual);
  }

  std::string Page() {
    CWideBuffer page;
    EXPECT_EQ(S_OK, BuildPageMarkup(state_, page));
    return Utf8(page);
  }

  LONG resolution_ = 0;
  WatermarkParams params_;
  WatermarkText text_;
  WatermarkDrawingState state_;
};

// The page is 793.6 x 1122.4 units, and the viewport centres the box on it: (793.6 - 215.847763) /
// 2 = 288.876118. Opacity 0.7 is what transparency 30 leaves.
TEST_F(CanvasMarkupTest, WorkedExampleBrushToTheCharacter) {
  EXPECT_EQ(std::string("<VisualBrush x:Key=\"QXdmWatermarkKey\" TileMode=\"None\" "
                        "Viewbox=\"-16.000000,-157.421356,215.847763,215.847763\" ViewboxUnits=\"Absolute\" "
                        "Viewport=\"288.876118,453.276118,215.847763,215.847763\" ViewportUnits=\"Absolute\">"
                        "<VisualBrush.Visual><Canvas Opacity=\"0.700000\" "
                        "RenderTransform=\"0.707107,-0.707107,0.707107,0.707107,0.000000,0.000000\">") +
                kWorkedGlyphs + "</Canvas></VisualBrush.Visual></VisualBrush>",
            Brush());
}

// Unturned, the box is the text plus 16 on each side: 200 + 32 = 232 and 60 + 32 = 92. Centred:
// (793.6 - 232) / 2 = 280.8 and (1122.4 - 92) / 2 = 515.2.
TEST_F(CanvasMarkupTest, UnturnedSingleDrawingHasNoTransformAndOneGlyphRun) {
  params_.settings.angle = 0;
  const auto visual = Visual();
  EXPECT_EQ("<none>", SelectText(visual, "/Canvas/@RenderTransform"));
  EXPECT_EQ("0.700000", SelectText(visual, "/Canvas/@Opacity"));
  EXPECT_EQ(1, CountNodes(visual, "//Glyphs"));
  EXPECT_EQ(0, CountNodes(visual, "//Path"));
  // The viewport is the viewbox moved, not scaled.
  const std::string brush = Brush();
  EXPECT_NE(std::string::npos, brush.find("Viewbox=\"-16.000000,-16.000000,232.000000,92.000000\"")) << brush;
  EXPECT_NE(std::string::npos, brush.find("Viewport=\"280.800000,515.200000,232.000000,92.000000\"")) << brush;
}

// Repeating fills the whole page. The viewport is the page rectangle, and the copies are laid out
// inside the visual rather than by tiling the brush.
TEST_F(CanvasMarkupTest, RepeatedDrawingHoldsTheGridOfCopies) {
  params_.settings.repeat = 1;
  const std::string brush = Brush();
  EXPECT_NE(std::string::npos, brush.find("TileMode=\"None\"")) << brush;
  EXPECT_NE(std::string::npos, brush.find("Viewbox=\"126.819408,36.845815,793.600000,1122.400000\"")) << brush;
  EXPECT_NE(std::string::npos, brush.find("Viewport=\"0.000000,0.000000,793.600000,1122.400000\"")) << brush;

  const auto visual = Visual();
  EXPECT_EQ("0.700000", SelectText(visual, "/Canvas/@Opacity"));
  EXPECT_EQ("<none>", SelectText(visual, "/Canvas/@RenderTransform"));
  // 35 copies, five to a row as the sixth copy starting a new row shows, each a canvas holding a
  // glyph run.
  EXPECT_EQ(35, CountNodes(visual, "/Canvas/Canvas"));
  EXPECT_EQ(35, CountNodes(visual, "/Canvas/Canvas/Glyphs"));
  EXPECT_EQ(0, CountNodes(visual, "/Canvas/Canvas[not(Glyphs)]"));
  // Row by row: the first copy only turned, then the next in the row, then
  // row 3, column 2 (the 18th copy), moved by whole tiles.
  EXPECT_EQ("0.707107,-0.707107,0.707107,0.707107,0.000000,0.000000",
            SelectText(visual, "/Canvas/Canvas[1]/@RenderTransform"));
  // Copies are one tile, 215.847763, apart. The 18th is two tiles across and three down:
  // 431.695526 and 647.543289.
  EXPECT_EQ("0.707107,-0.707107,0.707107,0.707107,215.847763,0.000000",
            SelectText(visual, "/Canvas/Canvas[2]/@RenderTransform"));
  EXPECT_EQ("0.707107,-0.707107,0.707107,0.707107,0.000000,215.847763",
            SelectText(visual, "/Canvas/Canvas[6]/@RenderTransform"));
  EXPECT_EQ("0.707107,-0.707107,0.707107,0.707107,431.695526,647.543289",
            SelectText(visual, "/Canvas/Canvas[18]/@RenderTransform"));
}

// With no turn, the first copy needs no transform, and the step between copies is the unturned box
// width, 232.
TEST_F(CanvasMarkupTest, RepeatedUnturnedFirstCopyHasNoTransform) {
  params_.settings.repeat = 1;
  params_.settings.angle = 0;
  const auto visual = Visual();
  EXPECT_EQ("<none>", SelectText(visual, "/Canvas/Canvas[1]/@RenderTransform"));
  EXPECT_EQ("1.000000,0.000000,0.000000,1.000000,232.000000,0.000000",
            SelectText(visual, "/Canvas/Canvas[2]/@RenderTransform"));
}

// With a frame, each copy holds its glyph run first and the frame's path second, so the frame
// draws over the text.
TEST_F(CanvasMarkupTest, FrameFollowsTheGlyphsInEveryCopy) {
  params_.settings.repeat = 1;
  params_.settings.frame = 2;
  state_.layoutScale = 1.5;
  const auto visual = Visual();
  const long copies = CountNodes(visual, "/Canvas/Canvas");
  EXPECT_GT(copies, 1);
  EXPECT_EQ(copies, CountNodes(visual, "/Canvas/Canvas/*[1][self::Glyphs]"));
  EXPECT_EQ(copies, CountNodes(visual, "/Canvas/Canvas/*[2][self::Path]"));
}

struct OpacityCase {
  const char* name;
  LONG transparency;
  const char* opacity;
};

class CanvasOpacityTest : public CanvasMarkupTest, public ::testing::WithParamInterface<OpacityCase> {};

// Transparency 0 gives full opacity and 100 gives 0. The canvas is still written, only invisible.
TEST_P(CanvasOpacityTest, OuterCanvasCarriesTheOpacity) {
  params_.settings.transparency = GetParam().transparency;
  EXPECT_EQ(GetParam().opacity, SelectText(Visual(), "/Canvas/@Opacity"));
}

const OpacityCase kOpacities[] = {
    {"Opaque", 0, "1.000000"},
    {"PresentButInvisible", 100, "0.000000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, CanvasOpacityTest, ::testing::ValuesIn(kOpacities), CaseName());

// Each refusal leaves the output buffer as it was.
TEST_F(CanvasMarkupTest, BrushRefusalsLeaveTheTextAlone) {
  CWideBuffer brush;
  brush.Assign(u"untouched");
  // A zero page width gives E_FAIL.
  params_.paperSettings.paper.widthDot = 0;
  EXPECT_EQ(E_FAIL, BuildBrush(state_, text_, brush));
  params_.paperSettings.paper.widthDot = 4960;
  // Without the font part's name the brush cannot refer to the font yet: E_PENDING.
  state_.fontPartUri = nullptr;
  EXPECT_EQ(E_PENDING, BuildBrush(state_, text_, brush));
  state_.fontPartUri = u"/font.odttf";
  // A repeated drawing over a page 2,000,000,000 dots wide gives E_INVALIDARG.
  params_.settings.repeat = 1;
  params_.paperSettings.paper.widthDot = 2000000000;
  EXPECT_EQ(E_INVALIDARG, BuildBrush(state_, text_, brush));
  EXPECT_EQ("untouched", Utf8(brush));
}

struct PageCase {
  const char* name;
  LONG orientation;
  LONG resolution;
  const char16_t* part;
  const char* markup;
};

class PageMarkupTest : public CanvasMarkupTest, public ::testing::WithParamInterface<PageCase> {};

// The page markup is a rectangle the size of the page, filled from the brush by its key in the
// dictionary part.
TEST_P(PageMarkupTest, PageSizedRectangleFilledWithTheBrush) {
  params_.orientation = GetParam().orientation;
  // Landscape swaps width and height, and resolution setting 1 halves both: 396.8 x 561.2.
  resolution_ = GetParam().resolution;
  state_.dictionaryPartUri = GetParam().part;
  const std::string page = Page();
  EXPECT_EQ(GetParam().markup, page);
  // Parsing the output also shows that the "&" in a part name has been escaped.
  const auto document = comptest::ParseMarkup(comptest::Utf16(page));
  EXPECT_EQ("{StaticResource QXdmWatermarkKey}", SelectText(document, "/Canvas/Path/@Fill"));
}

const PageCase kPages[] = {
    {"PortraitA4", 1, 0, u"QXWatermark_RD_1.xml",
     "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1.xml\"/></Canvas.Resources>"
     "<Path Data=\"M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z\" "
     "Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>"},
    {"LandscapeA4", 0, 0, u"QXWatermark_RD_1.xml",
     "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1.xml\"/></Canvas.Resources>"
     "<Path Data=\"M 0,0 L 0,793.600000 1122.400000,793.600000 1122.400000,0 z\" "
     "Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>"},
    {"Resolution1200", 1, 1, u"QXWatermark_RD_1.xml",
     "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1.xml\"/></Canvas.Resources>"
     "<Path Data=\"M 0,0 L 0,561.200000 396.800000,561.200000 396.800000,0 z\" "
     "Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>"},
    {"AbsoluteNameNotDoubled", 1, 0, u"/Resources/QX&1.xml",
     "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/Resources/QX&amp;1.xml\"/></Canvas.Resources>"
     "<Path Data=\"M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z\" "
     "Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>"},
};
INSTANTIATE_TEST_SUITE_P(Rows, PageMarkupTest, ::testing::ValuesIn(kPages), CaseName());

// The page markup must not change with text, angle, repeat or frame, and needs no font part.
TEST_F(CanvasMarkupTest, PageMarkupNeedsNoFontAndDependsOnNothingButExtentAndPart) {
  // Another text, angle, frame and repeat: the same page markup.
  const std::string first = Page();
  params_.settings.angle = 10;
  params_.settings.repeat = 1;
  params_.settings.frame = 1;
  state_.fontPartUri = nullptr;
  EXPECT_EQ(first, Page());
}

// Each field is put right before the next refusal is tried, so a later check cannot be masked by
// an earlier one.
TEST_F(CanvasMarkupTest, PageMarkupRefusalsLeaveTheTextAlone) {
  CWideBuffer page;
  page.Assign(u"untouched");
  params_.paperSettings.paper.heightDot = 0;
  EXPECT_EQ(E_FAIL, BuildPageMarkup(state_, page));
  params_.paperSettings.paper.heightDot = 7015;
  state_.dictionaryPartUri = nullptr;
  EXPECT_EQ(E_PENDING, BuildPageMarkup(state_, page));
  // An empty part name is refused like a null one.
  state_.dictionaryPartUri = u"";
  EXPECT_EQ(E_PENDING, BuildPageMarkup(state_, page));
  // The part name is still empty here, yet E_POINTER comes back, so a null params pointer is
  // checked before the part name.
  state_.params = nullptr;
  EXPECT_EQ(E_POINTER, BuildPageMarkup(state_, page));
  EXPECT_EQ("untouched", Utf8(page));
}

}  // namespace
