// GDI+ string measurement: the typographic box of one unwrapped line, built
// from the font's own advances and cell, with trailing spaces counted only
// when the format asks, never a fallback font; the box of a glyph run given
// by glyph indices; and the family metrics the simulation corrections read.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdiplus/measure.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/platform/gdi/fontdata/selected_font.h"
#include "tests/support/case_name.h"

namespace {

using fonttest::CFreeTypeFace;

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
  }
  void TearDown() override { GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

// A font file as FreeType reads it: design-unit advances and cell.
class CFontFacts {
 public:
  explicit CFontFacts(const char* file) : face_(fonttest::ReadFileBytes(hermetic_fonts::FontFile(file))) {}

  UINT16 Glyph(char32_t character) const { return static_cast<UINT16>(FT_Get_Char_Index(face_.Get(), character)); }
  long GlyphCount() const { return face_.Get()->num_glyphs; }
  long Advance(char32_t character) const {
    FT_Fixed advance = 0;
    FT_Get_Advance(face_.Get(), Glyph(character), FT_LOAD_NO_SCALE, &advance);
    return advance;
  }
  long Advances(const std::u32string& text) const {
    long sum = 0;
    for (char32_t c : text) sum += Advance(c);
    return sum;
  }
  long MissingGlyphAdvance() const {
    FT_Fixed advance = 0;
    FT_Get_Advance(face_.Get(), 0, FT_LOAD_NO_SCALE, &advance);
    return advance;
  }
  const TT_OS2& Os2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_.Get(), FT_SFNT_OS2)); }
  double UnitsPerEm() const { return face_.Get()->units_per_EM; }

 private:
  CFreeTypeFace face_;
};

// Measures text with the selected font through the calls the filter makes.
struct Measured {
  GpStatus status = GenericError;
  RectF box{};
  INT fitted = -1;
  INT lines = -1;
};

Measured Measure(const CSelectedFont& selected, const std::u16string& text, INT extraFlags = 0) {
  Measured result;
  GpGraphics* graphics = nullptr;
  GpStringFormat* generic = nullptr;
  GpStringFormat* format = nullptr;
  GpFont* font = nullptr;
  INT flags = 0;
  if (GdipCreateFromHDC(selected.Dc(), &graphics) != Ok ||
      GdipStringFormatGetGenericTypographic(&generic) != Ok || GdipCloneStringFormat(generic, &format) != Ok ||
      GdipGetStringFormatFlags(format, &flags) != Ok ||
      GdipSetStringFormatFlags(format, (flags | StringFormatFlagsNoFontFallback | extraFlags) &
                                           ~(StringFormatFlagsLineLimit | StringFormatFlagsNoClip)) != Ok ||
      GdipCreateFontFromLogfontW(selected.Dc(), &selected.LogFont, &font) != Ok) {
    return result;
  }
  const RectF layout{3, 4, 0, 0};
  result.status = GdipMeasureString(graphics, text.c_str(), static_cast<INT>(text.size()), font, &layout, format,
                                    &result.box, &result.fitted, &result.lines);
  EXPECT_EQ(3, result.box.X);
  EXPECT_EQ(4, result.box.Y);
  GdipDeleteFont(font);
  GdipDeleteStringFormat(format);
  GdipDeleteGraphics(graphics);
  return result;
}

TEST_F(GdiplusTest, BoxIsTheAdvancesOfTheLineAndTheFontsCell) {
  CSelectedFont selected(hermetic_fonts::kLiberationSans, 50);
  ASSERT_TRUE(selected.Ready());
  const CFontFacts facts("LiberationSans-Regular.ttf");
  const double scale = 50 / facts.UnitsPerEm();

  const Measured measured = Measure(selected, u"Wave To");
  ASSERT_EQ(Ok, measured.status);
  // Kerning (the font kerns "Wa", "av", "To") does not narrow the box:
  // a glyph run is drawn with the font's own advances.
  EXPECT_NEAR(facts.Advances(U"Wave To") * scale, measured.box.Width, 1e-3);
  EXPECT_NEAR((facts.Os2().usWinAscent + facts.Os2().usWinDescent) * scale, measured.box.Height, 1e-3);
  EXPECT_EQ(7, measured.fitted);
  EXPECT_EQ(1, measured.lines);
}

// The measuring font is kept per face: measuring in one face, then in
// another, then at another size of the first gives each its own box.
TEST_F(GdiplusTest, EachFaceMeasuresWithItsOwnAdvances) {
  const CFontFacts liberation("LiberationSans-Regular.ttf");
  const CFontFacts dejaVu("DejaVuSans.ttf");
  struct Setting {
    const char16_t* face;
    LONG pixels;
    const CFontFacts& facts;
  };
  const Setting settings[] = {{hermetic_fonts::kLiberationSans, 50, liberation},
                              {hermetic_fonts::kDejaVuSans, 50, dejaVu},
                              {hermetic_fonts::kLiberationSans, 20, liberation},
                              {hermetic_fonts::kDejaVuSans, 50, dejaVu}};
  for (const Setting& setting : settings) {
    CSelectedFont selected(setting.face, setting.pixels);
    ASSERT_TRUE(selected.Ready());
    const Measured measured = Measure(selected, u"Hm");
    ASSERT_EQ(Ok, measured.status);
    EXPECT_NEAR(setting.facts.Advances(U"Hm") * setting.pixels / setting.facts.UnitsPerEm(), measured.box.Width, 1e-3)
        << std::string(setting.face, setting.face + 5) << " at " << setting.pixels;
  }
}

struct InvisibleCase {
  const char* name;
  std::u16string face;
  std::u16string text;
  std::vector<std::u16string> drawnAs;  // texts without the invisible characters whose widths add up to it
};

// Joiners, non-joiners and variation selectors are never drawn, so they
// take no width: a text measures as the same text without them (a
// non-joiner splits a word into parts that join as whole words do).
TEST_F(GdiplusTest, DefaultIgnorableCharactersTakeNoWidth) {
  const InvisibleCase cases[] = {
      {"joiner between Latin letters", hermetic_fonts::kDejaVuSans, u"AB\u200DCD", {u"ABCD"}},
      {"variation selector after a symbol", hermetic_fonts::kDejaVuSans, u"AB\u2764\uFE0FCD", {u"AB\u2764CD"}},
      {"non-joiner in a Persian word", hermetic_fonts::kNotoSansArabic, u"\u0645\u06CC\u200C\u0634\u0648\u062F",
       {u"\u0645\u06CC", u"\u0634\u0648\u062F"}},
  };
  for (const InvisibleCase& test : cases) {
    CSelectedFont selected(test.face, 50);
    ASSERT_TRUE(selected.Ready()) << test.name;
    const Measured measured = Measure(selected, test.text);
    ASSERT_EQ(Ok, measured.status) << test.name;
    double expected = 0;
    for (const std::u16string& part : test.drawnAs) expected += Measure(selected, part).box.Width;
    EXPECT_NEAR(expected, measured.box.Width, 1e-3) << test.name;
  }
}

struct TrailingCase {
  const char* name;
  std::u16string text;
  INT flags;
  std::u32string counted;
};

class TrailingSpaceTest : public GdiplusTest, public ::testing::WithParamInterface<TrailingCase> {};

TEST_P(TrailingSpaceTest, CountsTrailingSpacesOnlyWhenAsked) {
  const TrailingCase& c = GetParam();
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 32);
  ASSERT_TRUE(selected.Ready());
  const CFontFacts facts("DejaVuSans.ttf");
  const Measured measured = Measure(selected, c.text, c.flags);
  ASSERT_EQ(Ok, measured.status);
  EXPECT_NEAR(facts.Advances(c.counted) * 32 / facts.UnitsPerEm(), measured.box.Width, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, TrailingSpaceTest,
    ::testing::Values(TrailingCase{"Counted", u"AB  ", StringFormatFlagsMeasureTrailingSpaces, U"AB  "},
                      TrailingCase{"Dropped", u"AB \t ", 0, U"AB"},
                      TrailingCase{"LeadingAlwaysCounts", u"  AB", 0, U"  AB"},
                      TrailingCase{"AllSpacesCounted", u"   ", StringFormatFlagsMeasureTrailingSpaces, U"   "}),
    CaseName());

TEST_F(GdiplusTest, CharactersTheFontLacksMeasureAsItsMissingGlyph) {
  // Liberation Sans has no Devanagari; another font would, but is never used.
  CSelectedFont selected(hermetic_fonts::kLiberationSans, 40);
  ASSERT_TRUE(selected.Ready());
  const CFontFacts facts("LiberationSans-Regular.ttf");
  const Measured measured = Measure(selected, u"A\u0915");
  ASSERT_EQ(Ok, measured.status);
  EXPECT_NEAR((facts.Advance(U'A') + facts.MissingGlyphAdvance()) * 40 / facts.UnitsPerEm(), measured.box.Width,
              1e-3);
}

TEST_F(GdiplusTest, FontAndFamilyReportEmSizeCellAscentAndEmHeight) {
  CSelectedFont selected(hermetic_fonts::kLiberationSans, 37);
  ASSERT_TRUE(selected.Ready());
  const CFontFacts facts("LiberationSans-Regular.ttf");
  GpFont* fromDc = nullptr;
  GpFont* fromLogFont = nullptr;
  ASSERT_EQ(Ok, GdipCreateFontFromDC(selected.Dc(), &fromDc));
  ASSERT_EQ(Ok, GdipCreateFontFromLogfontW(selected.Dc(), &selected.LogFont, &fromLogFont));
  REAL size = 0;
  EXPECT_EQ(Ok, GdipGetFontSize(fromDc, &size));
  EXPECT_EQ(37, size);
  EXPECT_EQ(Ok, GdipGetFontSize(fromLogFont, &size));
  EXPECT_EQ(37, size);

  GpFontFamily* family = nullptr;
  ASSERT_EQ(Ok, GdipGetFamily(fromDc, &family));
  UINT16 ascent = 0;
  UINT16 emHeight = 0;
  EXPECT_EQ(Ok, GdipGetCellAscent(family, FontStyleRegular, &ascent));
  EXPECT_EQ(Ok, GdipGetEmHeight(family, FontStyleRegular, &emHeight));
  EXPECT_EQ(facts.Os2().usWinAscent, ascent);
  EXPECT_EQ(facts.UnitsPerEm(), emHeight);
  EXPECT_EQ(Ok, GdipDeleteFontFamily(family));
  EXPECT_EQ(Ok, GdipDeleteFont(fromDc));
  EXPECT_EQ(Ok, GdipDeleteFont(fromLogFont));
}

// A run of glyph indices is measured glyph by glyph: where shaping the
// text would join "ffi" into the font's ligature, the run "o f f i c e"
// keeps every glyph's own advance.
TEST_F(GdiplusTest, DriverStringIsTheAdvancesOfTheGlyphsGiven) {
  // DejaVu Serif, whose "ffi" ligature is narrower than its three letters.
  CSelectedFont selected(hermetic_fonts::kRegularOnly, 100);
  ASSERT_TRUE(selected.Ready());
  const CFontFacts facts("xpswm-regular-only.ttf");
  const double scale = 100 / facts.UnitsPerEm();
  GpGraphics* graphics = nullptr;
  GpFont* font = nullptr;
  ASSERT_EQ(Ok, GdipCreateFromHDC(selected.Dc(), &graphics));
  ASSERT_EQ(Ok, GdipCreateFontFromLogfontW(selected.Dc(), &selected.LogFont, &font));

  std::vector<UINT16> glyphs;
  for (char32_t c : std::u32string(U"office")) glyphs.push_back(facts.Glyph(c));
  const PointF origin{5, 60};
  RectF run{};
  ASSERT_EQ(Ok, GdipMeasureDriverString(graphics, glyphs.data(), static_cast<INT>(glyphs.size()), font, &origin,
                                        DriverStringOptionsRealizedAdvance, nullptr, &run));
  EXPECT_NEAR(facts.Advances(U"office") * scale, run.Width, 1e-3);
  EXPECT_NEAR((facts.Os2().usWinAscent + facts.Os2().usWinDescent) * scale, run.Height, 1e-3);
  EXPECT_EQ(5, run.X);
  EXPECT_NEAR(60 - facts.Os2().usWinAscent * scale, run.Y, 1e-3);
  // The same text shaped is narrower: the run is not shaped again.
  const Measured shaped = Measure(selected, u"office");
  ASSERT_EQ(Ok, shaped.status);
  EXPECT_LT(shaped.box.Width, run.Width - 2);

  // An empty run is an empty box at the origin.
  EXPECT_EQ(Ok, GdipMeasureDriverString(graphics, nullptr, 0, font, &origin, DriverStringOptionsRealizedAdvance,
                                        nullptr, &run));
  EXPECT_EQ(5, run.X);
  EXPECT_EQ(60, run.Y);
  EXPECT_EQ(0, run.Width);
  EXPECT_EQ(0, run.Height);
  // Characters looked up in the font's map, and vertical runs, are not offered.
  EXPECT_EQ(NotImplemented, GdipMeasureDriverString(graphics, glyphs.data(), 1, font, &origin,
                                                    DriverStringOptionsCmapLookup | DriverStringOptionsRealizedAdvance,
                                                    nullptr, &run));
  EXPECT_EQ(NotImplemented, GdipMeasureDriverString(graphics, glyphs.data(), 1, font, &origin,
                                                    DriverStringOptionsVertical | DriverStringOptionsRealizedAdvance,
                                                    nullptr, &run));
  const UINT16 beyond[] = {static_cast<UINT16>(facts.GlyphCount())};
  EXPECT_EQ(InvalidParameter, GdipMeasureDriverString(graphics, beyond, 1, font, &origin,
                                                      DriverStringOptionsRealizedAdvance, nullptr, &run));
  EXPECT_EQ(InvalidParameter, GdipMeasureDriverString(graphics, glyphs.data(), -1, font, &origin,
                                                      DriverStringOptionsRealizedAdvance, nullptr, &run));
  EXPECT_EQ(InvalidParameter, GdipMeasureDriverString(graphics, glyphs.data(), 1, font, nullptr,
                                                      DriverStringOptionsRealizedAdvance, nullptr, &run));
  EXPECT_EQ(InvalidParameter, GdipMeasureDriverString(graphics, glyphs.data(), 1, font, &origin,
                                                      DriverStringOptionsRealizedAdvance, nullptr, nullptr));
  GdipDeleteFont(font);
  GdipDeleteGraphics(graphics);
}

TEST_F(GdiplusTest, RefusesWhatItDoesNotOffer) {
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  ASSERT_TRUE(selected.Ready());
  GpGraphics* graphics = nullptr;
  GpStringFormat* generic = nullptr;
  GpFont* font = nullptr;
  ASSERT_EQ(Ok, GdipCreateFromHDC(selected.Dc(), &graphics));
  ASSERT_EQ(Ok, GdipStringFormatGetGenericTypographic(&generic));
  ASSERT_EQ(Ok, GdipCreateFontFromDC(selected.Dc(), &font));

  // Wrapping into a rectangle.
  const RectF bounded{0, 0, 100, 0};
  RectF box{};
  EXPECT_EQ(NotImplemented, GdipMeasureString(graphics, u"AB", 2, font, &bounded, generic, &box, nullptr, nullptr));
  // The shared format stays as it is; deleting it changes nothing.
  EXPECT_EQ(InvalidParameter, GdipSetStringFormatFlags(generic, 0));
  EXPECT_EQ(Ok, GdipDeleteStringFormat(generic));
  INT flags = 0;
  EXPECT_EQ(Ok, GdipGetStringFormatFlags(generic, &flags));
  EXPECT_EQ(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip, flags);
  // An empty text is an empty box.
  const RectF open{0, 0, 0, 0};
  INT lines = -1;
  EXPECT_EQ(Ok, GdipMeasureString(graphics, u"", -1, font, &open, generic, &box, nullptr, &lines));
  EXPECT_EQ(0, box.Width);
  EXPECT_EQ(0, box.Height);
  EXPECT_EQ(0, lines);
  EXPECT_EQ(InvalidParameter, GdipMeasureString(graphics, u"AB", -2, font, &open, generic, &box, nullptr, nullptr));
  EXPECT_EQ(InvalidParameter, GdipMeasureString(graphics, u"AB", 2, font, &open, generic, nullptr, nullptr, nullptr));

  // Contexts that do not exist or have no font.
  const HDC bare = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  GpFont* none = nullptr;
  EXPECT_EQ(InvalidParameter, GdipCreateFontFromDC(bare, &none));
  DeleteDC(bare);
  GpGraphics* stale = nullptr;
  SetLastError(0);
  EXPECT_EQ(Win32Error, GdipCreateFromHDC(bare, &stale));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(nullptr, stale);

  GdipDeleteFont(font);
  GdipDeleteGraphics(graphics);
}

TEST(GdiplusNotStartedTest, EveryEntryNeedsAStartup) {
  ASSERT_FALSE(GdiplusIsStarted());
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  GpGraphics* graphics = nullptr;
  GpFont* font = nullptr;
  GpStringFormat* format = nullptr;
  EXPECT_EQ(GdiplusNotInitialized, GdipCreateFromHDC(selected.Dc(), &graphics));
  EXPECT_EQ(GdiplusNotInitialized, GdipCreateFontFromDC(selected.Dc(), &font));
  EXPECT_EQ(GdiplusNotInitialized, GdipStringFormatGetGenericTypographic(&format));
  const UINT16 glyph = 1;
  const PointF origin{0, 0};
  RectF box{};
  EXPECT_EQ(GdiplusNotInitialized, GdipMeasureDriverString(graphics, &glyph, 1, font, &origin,
                                                           DriverStringOptionsRealizedAdvance, nullptr, &box));
}

}  // namespace
