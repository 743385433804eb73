// CEmbeddedFont::Measure against the test fonts' own metrics, as FreeType
// reads them: the typographic box of the line, the height with and without
// the descent, the overhangs of the first and last glyph in the font's own
// style, and what the reader's bold and italic simulation add.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "driver/xps/filter/fonts/embedded_font.h"
#include "driver/xps/filter/fonts/text_shaper.h"
#include "platform/gdi/font_queries.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/support/case_name.h"

namespace {

using fonttest::CFreeTypeFace;

// At 96 pixels an inch, a pixel is an XPS unit.
double EmPixels(int pointSize) { return std::lround(pointSize * 96.0 / 72.0); }

// What a font file says, at an em size in pixels.
class CFontFacts {
 public:
  CFontFacts(const char* file, double em) : face_(fonttest::ReadFileBytes(hermetic_fonts::FontFile(file))), em_(em) {}

  USHORT Glyph(char32_t c) const { return static_cast<USHORT>(FT_Get_Char_Index(face_.Get(), c)); }
  std::vector<USHORT> Glyphs(const std::u32string& text) const {
    std::vector<USHORT> glyphs;
    for (char32_t c : text) glyphs.push_back(Glyph(c));
    return glyphs;
  }
  double Scale(long units) const { return units * em_ / face_.Get()->units_per_EM; }
  long Round(long units) const { return std::lround(Scale(units)); }
  double BoxWidth(const std::u32string& text) const { return RunWidth(Glyphs(text)); }
  // The width a reader gives a glyph run: each glyph's own advance.
  double RunWidth(const std::vector<USHORT>& glyphs) const {
    long sum = 0;
    for (USHORT glyph : glyphs) {
      FT_Fixed advance = 0;
      FT_Get_Advance(face_.Get(), glyph, FT_LOAD_NO_SCALE, &advance);
      sum += advance;
    }
    return Scale(sum);
  }
  const TT_OS2& Os2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_.Get(), FT_SFNT_OS2)); }
  double BoxHeight() const { return Scale(Os2().usWinAscent + Os2().usWinDescent); }
  long Descent() const { return Round(Os2().usWinDescent); }
  // The ABC widths GDI gives a glyph at this size.
  long A(char32_t c) const { return Round(Metrics(c).horiBearingX); }
  long C(char32_t c) const {
    const FT_Glyph_Metrics m = Metrics(c);
    return Round(m.horiAdvance) - Round(m.horiBearingX + m.width);
  }
  double Em() const { return em_; }

 private:
  FT_Glyph_Metrics Metrics(char32_t c) const {
    FT_Load_Glyph(face_.Get(), Glyph(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    return face_.Get()->glyph->metrics;
  }

  CFreeTypeFace face_;
  double em_;
};

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
  }
  void TearDown() override { GdiplusShutdown(token_); }

  struct Result {
    HRESULT hr = E_FAIL;
    double extent[2] = {-1, -1};
    double shift[2] = {-1, -1};
  };
  static Result Measure(CEmbeddedFont& font, const std::u16string& text, const std::vector<USHORT>& glyphs,
                        int pointSize, FontStyle style, bool includeDescent) {
    Result result;
    result.hr = font.Measure(text.c_str(), glyphs.data(), static_cast<UINT>(glyphs.size()), pointSize, style,
                             includeDescent, result.extent, result.shift);
    return result;
  }

 private:
  ULONG_PTR token_ = 0;
};

constexpr double kTolerance = 1e-3;

TEST_F(MeasureTest, LeftBearingShiftsTheOriginAndRightOverhangWidens) {
  // Liberation Sans Italic: j reaches left of its origin, f past its advance.
  const CFontFacts facts("LiberationSans-Italic.ttf", EmPixels(72));
  ASSERT_LT(facts.A(U'j'), 0);
  ASSERT_LT(facts.C(U'f'), 0);
  CEmbeddedFont font(hermetic_fonts::kLiberationSans, FontStyle::Italic, 72);
  const Result r = Measure(font, u"jf", facts.Glyphs(U"jf"), 72, FontStyle::Italic, true);
  ASSERT_EQ(S_OK, r.hr);
  EXPECT_NEAR(-facts.A(U'j'), r.shift[0], kTolerance);
  EXPECT_EQ(0, r.shift[1]);
  EXPECT_NEAR(facts.BoxWidth(U"jf") - facts.A(U'j') - facts.C(U'f'), r.extent[0], kTolerance);
  EXPECT_NEAR(facts.BoxHeight(), r.extent[1], kTolerance);
}

struct OverhangCase {
  const char* name;
  std::u16string text;
  std::u32string characters;
  bool shifted;   // the first glyph reaches left
  bool widened;   // the last glyph reaches right
};

class OverhangTest : public MeasureTest, public ::testing::WithParamInterface<OverhangCase> {};

TEST_P(OverhangTest, OnlyTheFirstAndLastGlyphCount) {
  const OverhangCase& c = GetParam();
  const CFontFacts facts("LiberationSans-Italic.ttf", EmPixels(48));
  CEmbeddedFont font(hermetic_fonts::kLiberationSans, FontStyle::Italic, 48);
  const Result r = Measure(font, c.text, facts.Glyphs(c.characters), 48, FontStyle::Italic, true);
  ASSERT_EQ(S_OK, r.hr);
  const double shift = c.shifted ? -facts.A(c.characters.front()) : 0;
  const double overhang = c.widened ? -facts.C(c.characters.back()) : 0;
  EXPECT_GT(c.shifted ? shift : 1, 0);
  EXPECT_GT(c.widened ? overhang : 1, 0);
  EXPECT_NEAR(shift, r.shift[0], kTolerance);
  EXPECT_NEAR(facts.BoxWidth(c.characters) + shift + overhang, r.extent[0], kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Texts, OverhangTest,
                         ::testing::Values(OverhangCase{"LeftOnly", u"jo", U"jo", true, false},
                                           OverhangCase{"RightOnly", u"of", U"of", false, true},
                                           // j and f inside the text do not count.
                                           OverhangCase{"Neither", u"ofjo", U"ofjo", false, false},
                                           // Trailing spaces are measured, and end the text.
                                           OverhangCase{"TrailingSpace", u"jf  ", U"jf  ", true, false}),
                         CaseName());

// Latin and Greek are simple scripts: their items merge and are drawn
// through the character map alone, so "ffi" stays three glyphs where the
// font has a ligature for it. The width is that of the glyphs drawn.
TEST_F(MeasureTest, WidthIsThatOfTheDrawnGlyphRun) {
  const CFontFacts facts("xpswm-regular-only.ttf", EmPixels(100));
  CEmbeddedFont font(hermetic_fonts::kRegularOnly, FontStyle::Regular, 100);
  const std::u16string text = u"office \u03B1\u03B2\u03B3";
  CTextShaper shaper;
  ASSERT_EQ(S_OK, shaper.Shape(font.GetDeviceContext(), text.c_str()));
  const std::vector<USHORT> drawn(shaper.GetGlyphIndices(), shaper.GetGlyphIndices() + shaper.GetGlyphCount());
  ASSERT_EQ(text.size(), drawn.size());
  ASSERT_LE(0, facts.A(U'o'));
  ASSERT_LE(0, facts.C(U'\u03B3'));
  const Result r = Measure(font, text, drawn, 100, FontStyle::Regular, true);
  ASSERT_EQ(S_OK, r.hr);
  EXPECT_NEAR(facts.RunWidth(drawn), r.extent[0], kTolerance);
  EXPECT_NEAR(facts.BoxHeight(), r.extent[1], kTolerance);
}

TEST_F(MeasureTest, HeightWithoutDescentDropsTheFontsDescent) {
  const CFontFacts facts("DejaVuSans.ttf", EmPixels(30));
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 30);
  const std::vector<USHORT> glyphs = facts.Glyphs(U"Ag");
  const Result with = Measure(font, u"Ag", glyphs, 30, FontStyle::Regular, true);
  const Result without = Measure(font, u"Ag", glyphs, 30, FontStyle::Regular, false);
  ASSERT_EQ(S_OK, with.hr);
  ASSERT_EQ(S_OK, without.hr);
  EXPECT_NEAR(facts.BoxHeight(), with.extent[1], kTolerance);
  EXPECT_NEAR(facts.BoxHeight() - facts.Descent(), without.extent[1], kTolerance);
  EXPECT_EQ(with.extent[0], without.extent[0]);
}

struct SimulationCase {
  const char* name;
  FontStyle style;
  bool bold;
  bool italic;
};

class SimulationTest : public MeasureTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(SimulationTest, AddsWhatTheReadersSimulationAdds) {
  const SimulationCase& c = GetParam();
  // A family with a regular face only: its bold and italic are simulated.
  const CFontFacts facts("xpswm-regular-only.ttf", EmPixels(40));
  CEmbeddedFont font(hermetic_fonts::kRegularOnly, FontStyle::Regular, 40);
  const std::vector<USHORT> glyphs = facts.Glyphs(U"HOH");
  const Result plain = Measure(font, u"HOH", glyphs, 40, FontStyle::Regular, false);
  const Result simulated = Measure(font, u"HOH", glyphs, 40, c.style, false);
  ASSERT_EQ(S_OK, plain.hr);
  ASSERT_EQ(S_OK, simulated.hr);
  // H and O stay within their boxes: the plain measure has no overhangs.
  ASSERT_NEAR(facts.BoxWidth(U"HOH"), plain.extent[0], kTolerance);

  const double widening = c.bold ? 0.02 * facts.Em() : 0;
  const double slant = c.italic ? std::tan(20 * std::numbers::pi / 180) * facts.Scale(facts.Os2().usWinAscent) : 0;
  EXPECT_NEAR(plain.extent[0] + 3 * widening + slant, simulated.extent[0], kTolerance);
  EXPECT_NEAR(plain.extent[1] + widening, simulated.extent[1], kTolerance);
  EXPECT_EQ(0, simulated.shift[0]);
}

INSTANTIATE_TEST_SUITE_P(Styles, SimulationTest,
                         ::testing::Values(SimulationCase{"Bold", FontStyle::Bold, true, false},
                                           SimulationCase{"Italic", FontStyle::Italic, false, true},
                                           SimulationCase{"BoldItalic", FontStyle::BoldItalic, true, true}),
                         CaseName());

TEST_F(MeasureTest, RefusesWhatItCannotMeasure) {
  CEmbeddedFont font(hermetic_fonts::kBoldOnly, FontStyle::Bold, 20);
  const std::vector<USHORT> glyphs = {43};
  double extent[2] = {};
  double shift[2] = {};
  // Regular is no simulation of a bold face.
  EXPECT_EQ(E_FAIL, font.Measure(u"H", glyphs.data(), 1, 20, FontStyle::Regular, true, extent, shift));
  EXPECT_EQ(E_INVALIDARG, font.Measure(u"", glyphs.data(), 1, 20, FontStyle::Bold, true, extent, shift));
  EXPECT_EQ(E_INVALIDARG, font.Measure(u"H", glyphs.data(), 0, 20, FontStyle::Bold, true, extent, shift));
  EXPECT_EQ(E_POINTER, font.Measure(u"H", glyphs.data(), 1, 20, FontStyle::Bold, true, nullptr, shift));
  EXPECT_EQ(E_POINTER, font.Measure(u"H", nullptr, 1, 20, FontStyle::Bold, true, extent, shift));
}

TEST_F(MeasureTest, FontStaysAtTheMeasuredSize) {
  const CFontFacts facts("DejaVuSans.ttf", EmPixels(50));
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  const Result r = Measure(font, u"A", facts.Glyphs(U"A"), 50, FontStyle::Regular, true);
  ASSERT_EQ(S_OK, r.hr);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(font.GetDeviceContext(), &metrics));
  EXPECT_EQ(facts.Descent(), metrics.tmDescent);
  EXPECT_EQ(facts.Round(facts.Os2().usWinAscent), metrics.tmAscent);
}

}  // namespace
