// Composition over the real font side: the watermark text registered with
// a font manager on the hermetic test fonts, its record read back, and the
// dictionary markup built from it, parsed and checked against what shaping
// and measurement produced.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/xps/filter/filters/watermark/composition/canvas_markup.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"
#include "driver/xps/filter/fonts/font_manager.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/support/case_name.h"

namespace {

using comptest::A4Params;
using comptest::SelectText;
using comptest::Utf8;

// The manager's answer for a name that was never registered; the tests compare the composition
// functions' results with it to show that failure is passed through unchanged.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Starts GDI+ inside the base fixture's COM apartment and points the drawing state at the
// fixture's own params and manager, so those pointers stay valid for the whole test.
class CompositionFontsTest : public comptest::CompositionTest {
 protected:
  void SetUp() override {
    CompositionTest::SetUp();
    GdiplusStartupInput input;
    // Started after the base SetUp and shut down before the base TearDown, so GDI+ lives strictly
    // inside the COM apartment.
    ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
    params_ = A4Params(&resolution_);
    // Register passes this size to the manager, and the record reads it back; 48 points becomes an
    // em size of 48 × 96 / 72 = 64 in the markup.
    params_.settings.fontSize = 48;
    state_.params = &params_;
    state_.fontManager = &manager_;
    // Written as the Glyphs FontUri; DictionaryHoldsTheKeyedBrushDrawingTheShapedRun checks it
    // literally.
    state_.fontPartUri = u"/11111111-2222-4333-8444-555555555555.odttf";
  }
  void TearDown() override {
    GdiplusShutdown(token_);
    CompositionTest::TearDown();
  }

  // Registers text as the watermark model does: under the watermark's name,
  // with the settings' size.
  void Register(const char16_t* text, const char16_t* face, FontStyle style) {
    // The same text goes into the settings, so the UnicodeString the dictionary writes agrees with
    // what the manager shaped.
    ASSERT_EQ(S_OK, params_.settings.text.AssignCopy(text));
    ASSERT_EQ(S_OK, manager_.RegisterText(kWatermarkTextName, text, face, params_.settings.fontSize, style));
  }

  // A build failure is reported but parsing still runs; an unparsable result comes back null, and
  // SelectText then answers "<no document>".
  CComPtr<IXMLDOMDocument2> Dictionary() {
    CWideBuffer markup;
    EXPECT_EQ(S_OK, BuildDictionaryMarkup(state_, markup));
    return comptest::ParseMarkup(markup);
  }

  // The test owns the array the manager returns and releases it with std::free after copying it
  // into a vector.
  std::vector<USHORT> ManagerGlyphs() {
    USHORT* glyphs = nullptr;
    UINT count = 0;
    EXPECT_EQ(S_OK, manager_.GetGlyphIndices(kWatermarkTextName, &glyphs, &count));
    std::vector<USHORT> copy(glyphs, glyphs + count);
    std::free(glyphs);
    return copy;
  }

  LONG resolution_ = 0;
  WatermarkParams params_;
  CFontManager manager_;
  WatermarkDrawingState state_;

 private:
  // The token GdiplusStartup fills in, which GdiplusShutdown needs in TearDown.
  ULONG_PTR token_ = 0;
};

TEST_F(CompositionFontsTest, TextRecordIsWhatTheManagerAnswers) {
  Register(u"COPY", hermetic_fonts::kLiberationSans, FontStyle::Regular);
  WatermarkText text;
  ASSERT_EQ(S_OK, ReadWatermarkText(manager_, kWatermarkTextName, &text));
  EXPECT_EQ(48, text.pointSize);
  EXPECT_FALSE(text.needsSimulation);
  EXPECT_EQ(ManagerGlyphs(), text.glyphs);
  // "COPY" has four characters, and each shapes to one glyph in a cluster of its own.
  ASSERT_EQ(4u, text.clusters.size());
  for (const ClusterRecord& cluster : text.clusters) {
    EXPECT_EQ(1u, cluster.characterCount);
    EXPECT_EQ(1u, cluster.glyphCount);
  }
  // Both calls write into shift, and -1 is not a value MeasureText would be expected to leave, so
  // the record's originShiftX is checked against what the second call stored.
  double with[2] = {0, 0}, without[2] = {0, 0}, shift[2] = {-1, -1};
  ASSERT_EQ(S_OK, manager_.MeasureText(kWatermarkTextName, true, with, shift));
  ASSERT_EQ(S_OK, manager_.MeasureText(kWatermarkTextName, false, without, shift));
  // Width and height come from the measurement with descent (true), while heightWithoutDescent
  // comes from the one without it.
  EXPECT_EQ(with[0], text.width);
  EXPECT_EQ(with[1], text.height);
  EXPECT_EQ(without[1], text.heightWithoutDescent);
  EXPECT_EQ(shift[0], text.originShiftX);
  EXPECT_GT(text.width, 0);
  // A strictly greater height shows that the descent is really included in the measured height.
  EXPECT_GT(text.height, text.heightWithoutDescent);
}

TEST_F(CompositionFontsTest, UnregisteredTextIsTheManagersFailureAndChangesNothing) {
  WatermarkText text;
  // A sentinel value: a failed read must leave the output record as it was.
  text.pointSize = 7;
  EXPECT_EQ(kNotFound, ReadWatermarkText(manager_, kWatermarkTextName, &text));
  EXPECT_EQ(7, text.pointSize);
  EXPECT_EQ(E_POINTER, ReadWatermarkText(manager_, kWatermarkTextName, nullptr));

  CWideBuffer markup;
  // Each refusal below must leave this text in place; the final check confirms it.
  markup.Assign(u"untouched");
  EXPECT_EQ(kNotFound, BuildDictionaryMarkup(state_, markup));
  // The page extent is checked before any font is asked for.
  params_.paperSettings.paper.widthDot = 0;
  // The text is still unregistered, yet the answer is now E_FAIL instead of kNotFound.
  EXPECT_EQ(E_FAIL, BuildDictionaryMarkup(state_, markup));
  state_.fontManager = nullptr;
  // The width is still zero, yet the answer is E_POINTER, so a missing manager is caught before
  // the extent is checked.
  EXPECT_EQ(E_POINTER, BuildDictionaryMarkup(state_, markup));
  EXPECT_EQ("untouched", Utf8(markup));
}

// The dictionary is a document of its own: it declares the namespaces of
// the page it is for, the original XPS ones unless the page is OpenXPS.
TEST_F(CompositionFontsTest, DictionaryIsWrittenInThePagesNamespaces) {
  Register(u"COPY", hermetic_fonts::kLiberationSans, FontStyle::Regular);
  // Each case gives the expected start of the markup, through the brush's key attribute, for one
  // page namespace.
  const struct {
    const char* name;
    const MarkupNamespaces* namespaces;
    const char* declarations;
  } cases[] = {
      {"no page namespace given", nullptr,
       "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key="},
      {"an original XPS page", &MarkupNamespacesOfPage(u"http://schemas.microsoft.com/xps/2005/06"),
       "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key="},
      {"a page in no namespace", &MarkupNamespacesOfPage(u""),
       "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key="},
      {"an OpenXPS page", &MarkupNamespacesOfPage(u"http://schemas.openxps.org/oxps/v1.0"),
       "<ResourceDictionary xmlns=\"http://schemas.openxps.org/oxps/v1.0\" "
       "xmlns:x=\"http://schemas.openxps.org/oxps/v1.0/resourcedictionary-key\"><VisualBrush x:Key="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the fixture's namespaces pointer, so no case depends on the one before
    // it.
    state_.namespaces = c.namespaces;
    CWideBuffer markup;
    ASSERT_EQ(S_OK, BuildDictionaryMarkup(state_, markup));
    // rfind with position 0 matches only at the start, so this is a starts-with test.
    EXPECT_EQ(Utf8(markup).rfind(c.declarations, 0), 0u) << Utf8(markup);
  }
}

TEST_F(CompositionFontsTest, DictionaryHoldsTheKeyedBrushDrawingTheShapedRun) {
  Register(u"COPY", hermetic_fonts::kLiberationSans, FontStyle::Regular);
  // The angle is set before both the dictionary and the layout below are built, so both see the
  // same settings.
  params_.settings.angle = 30;
  const auto dictionary = Dictionary();

  EXPECT_EQ(1, comptest::CountNodes(dictionary, "/xps:ResourceDictionary"));
  // The dictionary holds exactly one child, the keyed brush.
  EXPECT_EQ(1, comptest::CountNodes(dictionary, "/xps:ResourceDictionary/*"));
  EXPECT_EQ("QXdmWatermarkKey", SelectText(dictionary, "/xps:ResourceDictionary/xps:VisualBrush/@x:Key"));
  const std::string glyphs = "/xps:ResourceDictionary/xps:VisualBrush/xps:VisualBrush.Visual/xps:Canvas/xps:Glyphs";
  std::string indices;
  // With one-to-one clusters, Indices is just the manager's glyphs joined by ';', with no cluster
  // prefixes.
  for (USHORT glyph : ManagerGlyphs()) indices += (indices.empty() ? "" : ";") + std::to_string(glyph);
  EXPECT_EQ(indices, SelectText(dictionary, (glyphs + "/@Indices").c_str()));
  EXPECT_EQ("COPY", SelectText(dictionary, (glyphs + "/@UnicodeString").c_str()));
  EXPECT_EQ("64", SelectText(dictionary, (glyphs + "/@FontRenderingEmSize").c_str()));
  EXPECT_EQ("/11111111-2222-4333-8444-555555555555.odttf", SelectText(dictionary, (glyphs + "/@FontUri").c_str()));

  // The brush's boxes are the layout of the measured text.
  WatermarkText text;
  ASSERT_EQ(S_OK, ReadWatermarkText(manager_, kWatermarkTextName, &text));
  WatermarkLayout layout;
  // The layout is computed at scale 1.0 from the same record; the brush's Viewbox in the markup
  // must equal its viewbox.
  ASSERT_EQ(S_OK, ComputeWatermarkLayout(params_, 1.0, text, &layout));
  const LayoutBox& viewbox = layout.brush.viewbox;
  // The expected text goes through FormatNumber so the numbers are written in the same format as
  // the markup.
  EXPECT_EQ(Utf8(FormatNumber(viewbox.x)) + "," + Utf8(FormatNumber(viewbox.y)) + "," +
                Utf8(FormatNumber(viewbox.width)) + "," + Utf8(FormatNumber(viewbox.height)),
            SelectText(dictionary, "/xps:ResourceDictionary/xps:VisualBrush/@Viewbox"));
}

struct SimulationCase {
  const char* name;
  const char16_t* face;
  FontStyle style;
  const char* simulation;
};

class DictionarySimulationTest : public CompositionFontsTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(DictionarySimulationTest, WrittenOnlyForAStyleTheFontLacks) {
  // The requested style comes from the settings, while the face registered below decides whether
  // the font has it natively.
  params_.settings.fontStyle = 2;  // the ticket's Bold
  Register(u"Draft", GetParam().face, GetParam().style);
  EXPECT_EQ(GetParam().simulation, SelectText(Dictionary(), "//xps:Glyphs/@StyleSimulations"));
}

const SimulationCase kSimulations[] = {
    {"BoldOfARegularOnlyFamily", hermetic_fonts::kRegularOnly, FontStyle::Bold, "BoldSimulation"},
    {"NativeBold", hermetic_fonts::kLiberationSans, FontStyle::Bold, "<none>"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DictionarySimulationTest, ::testing::ValuesIn(kSimulations), CaseName());

struct ClusterCase {
  const char* name;
  const char16_t* text;
  const char16_t* face;
  const char* mapping;  // a cluster entry the Indices must hold
};

class DictionaryClusterTest : public CompositionFontsTest, public ::testing::WithParamInterface<ClusterCase> {};

TEST_P(DictionaryClusterTest, ClustersOfRealShapingCoverTheText) {
  Register(GetParam().text, GetParam().face, FontStyle::Regular);
  const std::string indices = SelectText(Dictionary(), "//xps:Glyphs/@Indices");
  EXPECT_NE(std::string::npos, indices.find(GetParam().mapping)) << indices;
}

// In "fit" the f and i shape to one ligature glyph, giving the "(2:1)" entry. In "Cafe" + U+0301
// the e and the accent share one cluster of two characters, so only the "(2:" prefix is checked
// and the glyph count is left open.
const ClusterCase kClusters[] = {
    {"Ligature", u"fit", hermetic_fonts::kNotoSans, "(2:1)"},
    {"CombiningAccent", u"Cafe\u0301", hermetic_fonts::kDejaVuSans, "(2:"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DictionaryClusterTest, ::testing::ValuesIn(kClusters), CaseName());

}  // namespace
