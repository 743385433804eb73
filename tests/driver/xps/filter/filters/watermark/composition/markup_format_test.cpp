// The fixed text forms of numbers, colours, opacity and attribute values.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::Utf8;

struct NumberCase {
  const char* name;
  double value;
  const char* text;
};

class FormatNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Every value prints with exactly six decimals, no exponent and no digit grouping. Rounding may
// carry into the integer part (0.9999996 gives 1.000000), and a negative value that rounds to zero
// keeps its minus sign, as -0.0 does.
TEST_P(FormatNumberTest, SixDecimalsNoExponent) {
  EXPECT_EQ(GetParam().text, Utf8(FormatNumber(GetParam().value)));
}

const NumberCase kNumbers[] = {
    {"Integer", 16, "16.000000"},
    {"NegativeHalf", -12.5, "-12.500000"},
    {"TinyNegativeKeepsItsSign", -0.0000001, "-0.000000"},
    {"NegativeZero", -0.0, "-0.000000"},
    {"RoundsToSixDecimals", 0.70710678118654757, "0.707107"},
    {"RoundsUpIntoTheIntegerPart", 0.9999996, "1.000000"},
    {"WorkedPageHeight", 7015.0 / 600 * 96, "1122.400000"},
    {"LargeWithoutExponent", 1e20, "100000000000000000000.000000"},
    {"NoGrouping", 1234567.25, "1234567.250000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, FormatNumberTest, ::testing::ValuesIn(kNumbers), CaseName());

// The largest double has 309 integer digits, so its text is 309 digits, a point and six decimals:
// 316 characters.
TEST(FormatNumberTest, LargestFiniteDoubleIsWrittenInFull) {
  const std::string text = Utf8(FormatNumber(std::numeric_limits<double>::max()));
  EXPECT_EQ(309u + 7u, text.size());
  EXPECT_EQ("179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878"
            "171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075"
            "868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026"
            "184124858368.000000",
            text);
}

struct ColorCase {
  const char* name;
  LONG colorMode;
  LONG density;
  const char16_t* color;
  const char* text;
};

class EffectiveColorTest : public ::testing::TestWithParam<ColorCase> {};

// Any non-zero colorMode ignores the colour and writes a grey whose channels are 255 less the
// truncated 255 * density / 100, with density held to 0..100. So 75 gives 255 - 191 = 64 (#404040)
// and 50 gives 255 - 127 = 128 (#808080). colorMode 0 returns the colour text unchanged, whatever
// its case or length.
TEST_P(EffectiveColorTest, GreyFromDensityOrColourUnchanged) {
  WatermarkSettings settings;
  settings.colorMode = GetParam().colorMode;
  settings.density = GetParam().density;
  ASSERT_EQ(S_OK, settings.color.AssignCopy(GetParam().color));
  EXPECT_EQ(GetParam().text, Utf8(FormatEffectiveColor(settings)));
}

const ColorCase kColors[] = {
    {"Density100IsBlack", 1, 100, u"#FF0000", "#000000"},
    {"Density75", 1, 75, u"#FF0000", "#404040"},
    {"Density50TruncatesTheProduct", 1, 50, u"#FF0000", "#808080"},
    {"Density30", 1, 30, u"#FF0000", "#B3B3B3"},
    {"Density1", 1, 1, u"#FF0000", "#FDFDFD"},
    {"Density0IsWhite", 1, 0, u"#FF0000", "#FFFFFF"},
    {"DensityAbove100IsBlack", 1, 250, u"#FF0000", "#000000"},
    {"NegativeDensityIsWhite", 1, -40, u"#FF0000", "#FFFFFF"},
    {"AnyNonZeroModeIsDensity", 7, 50, u"#FF0000", "#808080"},
    {"ColourModeUpperCase", 0, 50, u"#FF0080", "#FF0080"},
    {"ColourModeLowerCaseUnchanged", 0, 50, u"#ff00aa", "#ff00aa"},
    {"ColourModeAnyLengthUnchanged", 0, 50, u"#80FF0080", "#80FF0080"},
};
INSTANTIATE_TEST_SUITE_P(Rows, EffectiveColorTest, ::testing::ValuesIn(kColors), CaseName());

// In colour mode a colour that was never assigned throws CXDException carrying E_INVALIDARG, and
// the test fails if the call returns instead.
TEST(EffectiveColorTest, EmptyColourInColourModeIsRefused) {
  WatermarkSettings settings;  // colour never set: null
  try {
    FormatEffectiveColor(settings);
    ADD_FAILURE() << "an empty colour was accepted";
  } catch (const CXDException& failure) {
    EXPECT_EQ(E_INVALIDARG, failure.GetHResult());
  }
  settings.colorMode = 1;  // density mode does not need it
  EXPECT_EQ("#000000", Utf8(FormatEffectiveColor(settings)));
}

struct OpacityCase {
  const char* name;
  LONG transparency;
  const char* text;
};

class OpacityTest : public ::testing::TestWithParam<OpacityCase> {};

// Opacity is (100 - transparency) / 100 with transparency held to 0..100, so 30 gives 0.700000,
// while 150 and -20 end at 0 and 1.
TEST_P(OpacityTest, OneLessTransparency) {
  WatermarkSettings settings;
  settings.transparency = GetParam().transparency;
  EXPECT_EQ(GetParam().text, Utf8(FormatOpacity(settings)));
}

const OpacityCase kOpacities[] = {
    {"Opaque", 0, "1.000000"},
    {"Thirty", 30, "0.700000"},
    {"Invisible", 100, "0.000000"},
    {"AboveHundredStaysInvisible", 150, "0.000000"},
    {"NegativeStaysOpaque", -20, "1.000000"},
};
INSTANTIATE_TEST_SUITE_P(Rows, OpacityTest, ::testing::ValuesIn(kOpacities), CaseName());

struct EscapeCase {
  const char* name;
  const char16_t* text;
  const char* escaped;
};

class EscapeAttributeValueTest : public ::testing::TestWithParam<EscapeCase> {};

// &, < and the double quote become entity references, and tab, newline and carriage return become
// numeric references that survive attribute-value normalisation. > and the single quote stay as
// they are, an existing entity is escaped again, and a null text gives an empty string.
TEST_P(EscapeAttributeValueTest, SafeInDoubleQuotes) {
  EXPECT_EQ(GetParam().escaped, Utf8(EscapeAttributeValue(GetParam().text)));
}

const EscapeCase kEscapes[] = {
    {"Null", nullptr, ""},
    {"Plain", u"/QXWatermark_RD_1.xml", "/QXWatermark_RD_1.xml"},
    {"Markup", u"a&b<c>d\"e'f", "a&amp;b&lt;c>d&quot;e'f"},
    {"EntityEscapedOnceMore", u"&amp;", "&amp;amp;"},
    {"WhiteSpaceKeptThroughParsing", u"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
    {"LeadingBraceUntouched", u"{x}", "{x}"},
};
INSTANTIATE_TEST_SUITE_P(Rows, EscapeAttributeValueTest, ::testing::ValuesIn(kEscapes), CaseName());

}  // namespace
