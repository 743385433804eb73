// ABC widths, text metrics and font object requests, checked against what
// FreeType reads from the same font files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/font_queries.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/platform/gdi/fontdata/selected_font.h"
#include "tests/support/case_name.h"

namespace {

using fonttest::CFreeTypeFace;

// Scales font units to pixels and rounds to the nearest integer, halves away from zero. For
// example, 1024 units at 96 pixels per em with a 2048-unit em gives 48.
LONG Scaled(long units, LONG pixelsPerEm, long unitsPerEm) {
  return static_cast<LONG>(std::lround(static_cast<double>(units) * pixelsPerEm / unitsPerEm));
}

// The ABC widths FreeType's unscaled metrics give at a size.
ABC ExpectedAbc(FT_Face face, unsigned glyph, LONG pixelsPerEm) {
  // Loading unscaled and unhinted leaves the metrics in font units, so Scaled does the only
  // rounding.
  EXPECT_EQ(0, FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING));
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  // Each edge is scaled and rounded on its own, so B and C are differences of rounded positions. A
  // is the left ink edge, B the ink width, and C what remains of the advance past the right edge.
  // A negative A or C means ink beyond the origin or the advance.
  const LONG left = Scaled(m.horiBearingX, pixelsPerEm, face->units_per_EM);
  const LONG right = Scaled(m.horiBearingX + m.width, pixelsPerEm, face->units_per_EM);
  const LONG advance = Scaled(m.horiAdvance, pixelsPerEm, face->units_per_EM);
  return ABC{left, static_cast<UINT>(right - left), advance - right};
}

struct AbcCase {
  const char* name;
  const char16_t* face;
  const char* file;
  bool italic;
  char32_t character;
  LONG pixelsPerEm;
  int signOfA;  // -1, 0 or 1: where the ink starts against the origin
  int signOfC;  // -1: the ink overhangs the advance
};

class GetCharABCWidthsTest : public ::testing::TestWithParam<AbcCase> {};

TEST_P(GetCharABCWidthsTest, MatchesTheFontsOwnMetrics) {
  const AbcCase& c = GetParam();
  CSelectedFont selected(c.face, c.pixelsPerEm, FW_NORMAL, c.italic);
  ASSERT_TRUE(selected.Ready());
  CFreeTypeFace face(fonttest::ReadFileBytes(hermetic_fonts::FontFile(c.file)));
  ASSERT_TRUE(face.Loaded());
  // Index 0 means the font has no glyph for the character, hence the assert.
  const WORD glyph = static_cast<WORD>(FT_Get_Char_Index(face.Get(), c.character));
  ASSERT_NE(0, glyph);

  ABC widths{};
  // First 0 with a one-entry index array names the glyph by list.
  ASSERT_TRUE(GetCharABCWidthsI(selected.Dc(), 0, 1, &glyph, &widths));
  const ABC expected = ExpectedAbc(face.Get(), glyph, c.pixelsPerEm);
  EXPECT_EQ(expected.abcA, widths.abcA);
  EXPECT_EQ(expected.abcB, widths.abcB);
  EXPECT_EQ(expected.abcC, widths.abcC);
  // (x > 0) - (x < 0) turns each width into -1, 0 or 1 to compare with the expected sign.
  EXPECT_EQ(c.signOfA, (widths.abcA > 0) - (widths.abcA < 0));
  EXPECT_EQ(c.signOfC, (widths.abcC > 0) - (widths.abcC < 0));

  // The same glyph named by the first-index form.
  ABC ranged{};
  // With no array, the first argument is itself the glyph index, and count 1 covers just that
  // glyph.
  ASSERT_TRUE(GetCharABCWidthsI(selected.Dc(), glyph, 1, nullptr, &ranged));
  EXPECT_EQ(widths.abcA, ranged.abcA);
  EXPECT_EQ(widths.abcC, ranged.abcC);
}

// The italic j reaches left of its origin and past its advance, and the italic f overhangs its
// advance. The space has its ink start at the origin.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, GetCharABCWidthsTest,
    ::testing::Values(
        AbcCase{"ItalicJReachesLeft", hermetic_fonts::kLiberationSans, "LiberationSans-Italic.ttf", true, U'j', 96, -1, -1},
        AbcCase{"ItalicFOverhangsRight", hermetic_fonts::kLiberationSans, "LiberationSans-Italic.ttf", true, U'f', 96, 1, -1},
        AbcCase{"UprightH", hermetic_fonts::kLiberationSans, "LiberationSans-Regular.ttf", false, U'H', 96, 1, 1},
        AbcCase{"SpaceIsAllAdvance", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", false, U' ', 40, 0, 1}),
    CaseName());

TEST(GetCharABCWidthsRefusalTest, RefusesGlyphsBeyondTheFontAndMissingArguments) {
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  ASSERT_TRUE(selected.Ready());
  const WORD beyond = 0xFFF0;
  ABC widths{};
  SetLastError(0);
  EXPECT_FALSE(GetCharABCWidthsI(selected.Dc(), 0, 1, &beyond, &widths));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // Neither an index array nor an output buffer is given.
  EXPECT_FALSE(GetCharABCWidthsI(selected.Dc(), 36, 1, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // A context with no font selected is refused as an invalid handle.
  const HDC bare = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_FALSE(GetCharABCWidthsI(bare, 36, 1, nullptr, &widths));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  DeleteDC(bare);
}

TEST(GetTextMetricsTest, DescentIsTheWindowsDescentAtTheRealisedSize) {
  CSelectedFont selected(hermetic_fonts::kLiberationSans, 96);
  ASSERT_TRUE(selected.Ready());
  CFreeTypeFace face(fonttest::ReadFileBytes(hermetic_fonts::FontFile("LiberationSans-Regular.ttf")));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.Get(), FT_SFNT_OS2));
  ASSERT_NE(nullptr, os2);

  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(selected.Dc(), &metrics));
  // Ascent and descent are the OS/2 usWinAscent and usWinDescent scaled to 96 pixels per em, with
  // the same rounding as the ABC check.
  EXPECT_EQ(Scaled(os2->usWinDescent, 96, face.Get()->units_per_EM), metrics.tmDescent);
  EXPECT_EQ(Scaled(os2->usWinAscent, 96, face.Get()->units_per_EM), metrics.tmAscent);

  OUTLINETEXTMETRICW outline{};
  ASSERT_NE(0u, GetOutlineTextMetricsW(selected.Dc(), sizeof outline, &outline));
  // The outline metrics embed the same TEXTMETRICW, compared byte for byte.
  EXPECT_EQ(0, std::memcmp(&outline.otmTextMetrics, &metrics, sizeof metrics));

  EXPECT_FALSE(GetTextMetricsW(selected.Dc(), nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(GetObjectTest, GivesBackTheRequestTheFontWasMadeFrom) {
  CSelectedFont selected(hermetic_fonts::kNotoSans, 21, FW_BOLD, true);
  ASSERT_TRUE(selected.Ready());
  // With no buffer, the call answers the size a full copy needs.
  EXPECT_EQ(static_cast<int>(sizeof(LOGFONTW)), GetObjectW(selected.Font(), 0, nullptr));
  LOGFONTW copy{};
  ASSERT_EQ(static_cast<int>(sizeof copy), GetObjectW(selected.Font(), sizeof copy, &copy));
  EXPECT_EQ(0, std::memcmp(&selected.LogFont, &copy, sizeof copy));
  // A short buffer gets the beginning only.
  LONG height = 0;
  // lfHeight is the first member of LOGFONTW, so a buffer of one LONG receives only it. The -21
  // shows the font was requested with an em height of 21 pixels.
  EXPECT_EQ(static_cast<int>(sizeof height), GetObjectW(selected.Font(), sizeof height, &height));
  EXPECT_EQ(-21, height);

  SetLastError(0);
  // A device context is not a font object, so the call is refused as an invalid handle.
  EXPECT_EQ(0, GetObjectW(selected.Dc(), sizeof copy, &copy));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  // A negative buffer size is refused as an invalid parameter.
  EXPECT_EQ(0, GetObjectW(selected.Font(), -1, &copy));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
