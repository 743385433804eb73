// The Glyphs element: Indices from the clusters, the UnicodeString escape,
// the em size, the style simulation, the exact element text, and the
// element parsed back with the values it was built from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/xps/filter/filters/watermark/composition/glyph_run_markup.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::A4Params;
using comptest::MeasuredText;
using comptest::Utf8;

// Clusters are pairs of {characters, glyphs}. result is what FormatIndices must return, and
// attribute is text the element must then contain.
struct IndicesCase {
  const char* name;
  const char16_t* text;
  std::vector<USHORT> glyphs;
  std::vector<ClusterRecord> clusters;
  HRESULT result;
  const char* attribute;
};

class FormatIndicesTest : public ::testing::TestWithParam<IndicesCase> {};

TEST_P(FormatIndicesTest, OneEntryACluster) {
  const IndicesCase& c = GetParam();
  CGlyphRunMarkup markup(u"/font.odttf", c.text, 12);
  ASSERT_EQ(c.result, markup.FormatIndices(c.glyphs.data(), static_cast<UINT>(c.glyphs.size()), c.clusters.data(),
                                           static_cast<UINT>(c.clusters.size())));
  CWideBuffer element;
  // FormatGlyphs still succeeds after FormatIndices refuses a run; the element is simply written
  // without Indices.
  ASSERT_EQ(S_OK, markup.FormatGlyphs(element));
  // A refused run leaves the attribute empty: the element carries none.
  const std::string text = Utf8(element);
  if (SUCCEEDED(c.result)) {
    EXPECT_NE(std::string::npos, text.find(c.attribute)) << text;
  } else {
    EXPECT_EQ(std::string::npos, text.find("Indices")) << text;
  }
}

// A 1:1 cluster writes its bare index; any other writes "(characters:glyphs)" followed by its
// glyph indices joined by ';'. Each refused row breaks one count: the clusters' glyphs must add up
// to the glyphs given, and their characters to the text's length. A surrogate pair counts as two
// UTF-16 characters.
const IndicesCase kIndices[] = {
    {"OneToOneClustersArePlain", u"AB", {36, 37}, {{1, 1}, {1, 1}}, S_OK, "Indices=\"36;37\""},
    {"LigatureOfTwoCharacters", u"fi", {192}, {{2, 1}}, S_OK, "Indices=\"(2:1)192\""},
    {"OneCharacterTwoGlyphs", u"\u00e9", {12, 13}, {{1, 2}}, S_OK, "Indices=\"(1:2)12;13\""},
    {"MixedRun", u"AfiB", {38, 192, 39}, {{1, 1}, {2, 1}, {1, 1}}, S_OK, "Indices=\"38;(2:1)192;39\""},
    {"SurrogatePairIsTwoCharacters", u"\U0001F600", {7}, {{2, 1}}, S_OK, "Indices=\"(2:1)7\""},
    {"GlyphIndexZeroIsWritten", u"?", {0}, {{1, 1}}, S_OK, "Indices=\"0\""},
    {"LargestGlyphIndex", u"A", {65535}, {{1, 1}}, S_OK, "Indices=\"65535\""},
    {"ClusterAsksForMoreGlyphsThanGiven", u"\u00e9", {12}, {{1, 2}}, E_INVALIDARG, ""},
    {"PlainClusterPastTheLastGlyph", u"AB", {36}, {{1, 1}, {1, 1}}, E_INVALIDARG, ""},
    {"GlyphsLeftOver", u"A", {36, 37}, {{1, 1}}, E_INVALIDARG, ""},
    {"ClustersCoverFewerCharacters", u"ABC", {36, 37}, {{1, 1}, {1, 1}}, E_INVALIDARG, ""},
    {"ClustersCoverMoreCharacters", u"A", {36, 37}, {{1, 1}, {1, 1}}, E_INVALIDARG, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, FormatIndicesTest, ::testing::ValuesIn(kIndices), CaseName());

TEST(FormatIndicesTest, NullArraysWithCountsAreRefused) {
  CGlyphRunMarkup markup(u"/font.odttf", u"A", 12);
  const ClusterRecord cluster{1, 1};
  const USHORT glyph = 36;
  // A null array with a nonzero count is refused whichever of the two arrays is null.
  EXPECT_EQ(E_POINTER, markup.FormatIndices(nullptr, 1, &cluster, 1));
  EXPECT_EQ(E_POINTER, markup.FormatIndices(&glyph, 1, nullptr, 1));
}

struct EscapeCase {
  const char* name;
  const char16_t* text;
  const char* escaped;
};

class EscapeUnicodeStringTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeUnicodeStringTest, EntitiesOnceAndTheBraceEscape) {
  EXPECT_EQ(GetParam().escaped, Utf8(CGlyphRunMarkup::EscapeUnicodeString(GetParam().text)));
}

// Only a brace at the very start gets the "{}" prefix. The five XML entities are escaped once more
// even if the text already looks like an entity. Tab, LF and CR become numeric references, because
// XML attribute normalisation would otherwise turn them into spaces. Null is treated as empty.
const EscapeCase kEscapes[] = {
    {"Empty", u"", ""},
    {"Null", nullptr, ""},
    {"Plain", u"CONFIDENTIAL", "CONFIDENTIAL"},
    {"LeadingBrace", u"{draft}", "{}{draft}"},
    {"BraceElsewhere", u"a{b}", "a{b}"},
    {"AmpersandAndLess", u"R&D <x", "R&amp;D &lt;x"},
    {"EntityTextEscapedOnceMore", u"&amp;", "&amp;amp;"},
    {"AllFiveInOrder", u"<>\"'&", "&lt;&gt;&quot;&apos;&amp;"},
    {"LeadingBraceThenEntity", u"{&", "{}{&amp;"},
    {"WhiteSpaceAsCharacterReferences", u"A\tB\nC\rD", "A&#9;B&#10;C&#13;D"},
    {"NonAsciiUnchanged", u"\u00c9bauche \u05d8\u05d9\u05d5\u05d8\u05d4", "\u00c9bauche \u05d8\u05d9\u05d5\u05d8\u05d4"},
};
INSTANTIATE_TEST_SUITE_P(Rows, EscapeUnicodeStringTest, ::testing::ValuesIn(kEscapes), CaseName());

struct EmSizeCase {
  const char* name;
  LONG points;
  HRESULT result;
  const char* attribute;
};

class EmSizeTest : public ::testing::TestWithParam<EmSizeCase> {};

TEST_P(EmSizeTest, PointsToUnitsNearestInteger) {
  CGlyphRunMarkup markup(u"/font.odttf", u"A", GetParam().points);
  CWideBuffer element;
  element.Assign(u"untouched");
  // On a refusal the element must keep its old text.
  ASSERT_EQ(GetParam().result, markup.FormatGlyphs(element));
  if (FAILED(GetParam().result)) {
    EXPECT_EQ("untouched", Utf8(element));
    return;
  }
  EXPECT_NE(std::string::npos, Utf8(element).find(GetParam().attribute)) << Utf8(element);
}

// Units are points × 96 / 72 rounded to the nearest integer: 11 gives 14.67, rounded to 15, and 50
// gives 66.67, rounded to 67. 2000000000 points would be about 2.67e9 units, above the 32-bit LONG
// maximum.
const EmSizeCase kEmSizes[] = {
    {"Twelve", 12, S_OK, "FontRenderingEmSize=\"16\""},
    {"ElevenRoundsUp", 11, S_OK, "FontRenderingEmSize=\"15\""},
    {"Fifty", 50, S_OK, "FontRenderingEmSize=\"67\""},
    {"SeventyTwo", 72, S_OK, "FontRenderingEmSize=\"96\""},
    {"Zero", 0, S_OK, "FontRenderingEmSize=\"0\""},
    {"NegativeIsRefused", -12, E_INVALIDARG, ""},
    {"TooLargeIsRefused", 2000000000, E_INVALIDARG, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, EmSizeTest, ::testing::ValuesIn(kEmSizes), CaseName());

TEST(FormatGlyphsTest, ElementTextAttributeByAttribute) {
  CGlyphRunMarkup markup(u"/0A1B2C3D-0000-4000-8000-00000000000A.odttf", u"COPY", 72);
  ASSERT_EQ(S_OK, markup.FormatFill(u"#808080"));
  // The translation appears as the last two numbers of the RenderTransform matrix.
  markup.placement.Translate(0, 75.5);
  const ClusterRecord clusters[] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  ASSERT_EQ(S_OK, markup.FormatIndices(comptest::kCopyGlyphs.data(), 4, clusters, 4));
  CWideBuffer element;
  ASSERT_EQ(S_OK, markup.FormatGlyphs(element));
  // The empty simulation attribute leaves its two blanks.
  EXPECT_EQ(
      "<Glyphs Fill=\"#808080\" FontUri=\"/0A1B2C3D-0000-4000-8000-00000000000A.odttf\" "
      "RenderTransform=\"1.000000,0.000000,0.000000,1.000000,0.000000,75.500000\" FontRenderingEmSize=\"96\" "
      "OriginX=\"0.000000\" OriginY=\"0.000000\" IsSideways=\"false\"  Indices=\"38;50;51;60\" "
      "UnicodeString=\"COPY\" />",
      Utf8(element));

  // At the origin, with a simulation: no transform, the simulation in its place.
  CGlyphRunMarkup bold(u"/f.odttf", u"A", 12);
  // Simulation value 1 is written as BoldSimulation; the element buffer from above is overwritten.
  bold.styleSimulation = 1;
  ASSERT_EQ(S_OK, bold.FormatGlyphs(element));
  EXPECT_EQ(
      "<Glyphs  FontUri=\"/f.odttf\"  FontRenderingEmSize=\"16\" OriginX=\"0.000000\" OriginY=\"0.000000\" "
      "IsSideways=\"false\" StyleSimulations=\"BoldSimulation\"  UnicodeString=\"A\" />",
      Utf8(element));
}

struct SimulationCase {
  const char* name;
  bool needsSimulation;
  LONG fontStyle;  // the ticket's numbering: 1 Italic, 2 Bold
  const char* simulation;
};

class StyleSimulationTest : public comptest::CompositionTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(StyleSimulationTest, OnlyWhenTheFontLacksTheStyle) {
  LONG resolution = 0;
  WatermarkParams params = A4Params(&resolution);
  params.settings.fontStyle = GetParam().fontStyle;
  WatermarkText text = MeasuredText(200, 60, 48);
  text.needsSimulation = GetParam().needsSimulation;
  WatermarkDrawingState state;
  state.params = &params;
  state.fontPartUri = u"/f.odttf";
  CWideBuffer element;
  ASSERT_EQ(S_OK, BuildGlyphElement(state, text, WatermarkLayout{}, element));
  const auto document = comptest::ParseMarkup(element);
  EXPECT_EQ(GetParam().simulation, comptest::SelectText(document, "/Glyphs/@StyleSimulations"));
}

// A simulation is written only when the record says it is needed and the style is 1, 2 or 3; style
// 3 combines bold and italic.
const SimulationCase kSimulations[] = {
    {"ItalicSimulated", true, 1, "ItalicSimulation"},
    {"BoldSimulated", true, 2, "BoldSimulation"},
    {"BoldItalicSimulated", true, 3, "BoldItalicSimulation"},
    {"RegularNeedsNone", true, 0, "<none>"},
    {"UnknownStyleNeedsNone", true, 9, "<none>"},
    {"NativeBoldWritesNone", false, 2, "<none>"},
};
INSTANTIATE_TEST_SUITE_P(Rows, StyleSimulationTest, ::testing::ValuesIn(kSimulations), CaseName());

class BuildGlyphElementTest : public comptest::CompositionTest {
 protected:
  // resolution_ is declared before params_, so it is initialised first and its address is valid
  // when A4Params reads it.
  BuildGlyphElementTest() : params_(A4Params(&resolution_)) {
    state_.params = &params_;
    state_.fontPartUri = u"/font.odttf";
  }

  LONG resolution_ = 0;
  WatermarkParams params_;
  WatermarkDrawingState state_;
};

TEST_F(BuildGlyphElementTest, ParsesBackToTheValuesItWasBuiltFrom) {
  // A text and a part name with every character an attribute must escape.
  const std::u16string text = u"{R&D} <\"draft\">\n'x'";
  ASSERT_EQ(S_OK, params_.settings.text.AssignCopy(text.c_str()));
  state_.fontPartUri = u"/a&b\"c.odttf";
  params_.settings.colorMode = 1;
  params_.settings.density = 50;
  params_.settings.fontSize = 50;
  WatermarkText run;
  // One glyph and one 1:1 cluster per UTF-16 character, so the Indices check passes.
  run.glyphs.assign(text.size(), 3);
  run.clusters.assign(text.size(), ClusterRecord{1, 1});
  WatermarkLayout layout;
  layout.glyphOrigin = {12.25, 48};
  CWideBuffer element;
  ASSERT_EQ(S_OK, BuildGlyphElement(state_, run, layout, element));

  const auto document = comptest::ParseMarkup(element);
  // The DOM resolves the entities, so what reads back is the original text with only the "{}"
  // prefix left.
  EXPECT_EQ("{}" + Utf8(text), comptest::SelectText(document, "/Glyphs/@UnicodeString"));
  EXPECT_EQ("/a&b\"c.odttf", comptest::SelectText(document, "/Glyphs/@FontUri"));
  EXPECT_EQ("#808080", comptest::SelectText(document, "/Glyphs/@Fill"));
  // 50 points becomes 66.67 units, which rounds to 67.
  EXPECT_EQ("67", comptest::SelectText(document, "/Glyphs/@FontRenderingEmSize"));
  EXPECT_EQ("1.000000,0.000000,0.000000,1.000000,12.250000,48.000000",
            comptest::SelectText(document, "/Glyphs/@RenderTransform"));
  EXPECT_EQ("false", comptest::SelectText(document, "/Glyphs/@IsSideways"));
}

TEST_F(BuildGlyphElementTest, RefusalsLeaveTheElementAlone) {
  CWideBuffer element;
  element.Assign(u"untouched");
  const WatermarkText run = MeasuredText(200, 60, 48);

  state_.fontPartUri = nullptr;
  // A font part name that is null or empty gets E_PENDING.
  EXPECT_EQ(E_PENDING, BuildGlyphElement(state_, run, WatermarkLayout{}, element));
  state_.fontPartUri = u"";
  EXPECT_EQ(E_PENDING, BuildGlyphElement(state_, run, WatermarkLayout{}, element));
  state_.fontPartUri = u"/font.odttf";

  WatermarkText mismatched = run;
  mismatched.glyphs.pop_back();
  // One glyph fewer than the clusters need is refused.
  EXPECT_EQ(E_INVALIDARG, BuildGlyphElement(state_, mismatched, WatermarkLayout{}, element));

  params_.settings.color.Reset();  // colour mode without a colour
  EXPECT_EQ(E_INVALIDARG, BuildGlyphElement(state_, run, WatermarkLayout{}, element));

  WatermarkDrawingState noParams;
  noParams.fontPartUri = u"/font.odttf";
  // A state with no params is refused with E_POINTER, even though its part name is set.
  EXPECT_EQ(E_POINTER, BuildGlyphElement(noParams, run, WatermarkLayout{}, element));
  EXPECT_EQ("untouched", Utf8(element));
}

}  // namespace
