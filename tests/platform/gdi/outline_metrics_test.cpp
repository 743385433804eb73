// GetOutlineTextMetricsW: the licence, style, names and metrics of the
// selected font, checked against FreeType's reading of the same file.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// One face of the hermetic set and the otmfsType value expected for it.
struct LicenceCase {
  const char16_t* face;
  UINT fsType;
};

// Each face is realised in turn on one context; the face name check first makes sure the requested
// font, not a substitute, is the one whose licence is read.
TEST(OutlineMetricsTest, ReportsTheFontsEmbeddingLicence) {
  const LicenceCase cases[] = {
      {hermetic_fonts::kDejaVuSans, 0x0000},
      {hermetic_fonts::kRestricted, 0x0002},
      {hermetic_fonts::kNoSubset, 0x0100},
  };
  CTestDisplay display;
  for (const LicenceCase& test : cases) {
    const RealisedFace face = Realise(display.Get(), FontRequest(test.face));
    EXPECT_EQ(face.faceName, test.face);
    EXPECT_EQ(face.fsType, test.fsType) << std::string(face.faceName.begin(), face.faceName.end());
  }
}

// Opens the same font file through FreeType for the expected values; the face belongs to the
// library, so the destructor frees the face before the library.
class CFreeTypeReading {
 public:
  explicit CFreeTypeReading(const std::string& path) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0);
  }
  ~CFreeTypeReading() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  const TT_OS2& Os2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); }
  const TT_Postscript& Post() const {
    return *static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
  }
  FT_Face Face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Converts design units to pixels at ppem, rounding to nearest: 1000 units at 16 pixels on a
// 2048-unit em is 7.8125, so 8.
LONG Scaled(long units, long ppem, long unitsPerEm) {
  return static_cast<LONG>(std::lround(static_cast<double>(units) * ppem / static_cast<double>(unitsPerEm)));
}

// FontRequest asks 16 pixels to the em, so every expected value is the table value scaled by 16
// over the font's em size.
TEST(OutlineMetricsTest, MetricsAreTheFontsTablesAtTheRealisedSize) {
  const CFreeTypeReading reference(hermetic_fonts::FontFile("DejaVuSans-Bold.ttf"));
  const TT_OS2& os2 = reference.Os2();
  const long unitsPerEm = reference.Face()->units_per_EM;
  constexpr long kPpem = 16;

  CTestDisplay display;
  const LOGFONTW request = FontRequest(hermetic_fonts::kDejaVuSans, FW_BOLD);
  const HFONT font = CreateFontIndirectW(&request);
  ASSERT_NE(font, nullptr);
  SelectObject(display.Get(), font);
  OUTLINETEXTMETRICW metrics{};
  // Asking for exactly the fixed part copies it and returns that size, without the strings that
  // follow it.
  ASSERT_EQ(GetOutlineTextMetricsW(display.Get(), sizeof(metrics), &metrics), sizeof(metrics));

  EXPECT_EQ(metrics.otmEMSquare, static_cast<UINT>(unitsPerEm));
  EXPECT_EQ(metrics.otmfsSelection, os2.fsSelection);
  EXPECT_EQ(metrics.otmTextMetrics.tmWeight, os2.usWeightClass);
  EXPECT_EQ(metrics.otmTextMetrics.tmAscent, Scaled(os2.usWinAscent, kPpem, unitsPerEm));
  EXPECT_EQ(metrics.otmTextMetrics.tmDescent, Scaled(os2.usWinDescent, kPpem, unitsPerEm));
  EXPECT_EQ(metrics.otmAscent, Scaled(os2.sTypoAscender, kPpem, unitsPerEm));
  EXPECT_EQ(metrics.otmDescent, Scaled(os2.sTypoDescender, kPpem, unitsPerEm));
  EXPECT_EQ(metrics.otmrcFontBox.top, Scaled(reference.Face()->bbox.yMax, kPpem, unitsPerEm));
  EXPECT_EQ(metrics.otmsUnderscorePosition, Scaled(reference.Post().underlinePosition, kPpem, unitsPerEm));
  // GDI sets TMPF_FIXED_PITCH for fonts that are not fixed pitch, so all three bits must be set
  // here.
  EXPECT_EQ(metrics.otmTextMetrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
            TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH)
      << "a proportional TrueType font";
  DeleteObject(font);
}

TEST(OutlineMetricsTest, StringsFollowTheFixedPartAndCopiesAreBounded) {
  CTestDisplay display;
  const LOGFONTW request = FontRequest(hermetic_fonts::kLiberationSans, FW_BOLD, true);
  const HFONT font = CreateFontIndirectW(&request);
  ASSERT_NE(font, nullptr);
  SelectObject(display.Get(), font);

  // The full size counts the fixed structure plus the strings after it, hence strictly greater.
  const UINT size = GetOutlineTextMetricsW(display.Get(), 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
  // Eight guard bytes of 0xCC follow the reported size; the larger capacity must still get only
  // size bytes, which block[size] then shows.
  std::vector<BYTE> block(size + 8, 0xCC);
  auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(block.data());
  ASSERT_EQ(GetOutlineTextMetricsW(display.Get(), size + 8, metrics), size);
  EXPECT_EQ(metrics->otmSize, size);
  EXPECT_EQ(block[size], 0xCC) << "wrote past the structure";
  // Resolves an otmp field as an offset into the block; each string must start after the fixed
  // structure.
  const auto text = [&block](const char* offset) {
    const auto at = reinterpret_cast<std::uintptr_t>(offset);
    EXPECT_GE(at, sizeof(OUTLINETEXTMETRICW));
    return std::u16string(reinterpret_cast<const WCHAR*>(block.data() + at));
  };
  EXPECT_EQ(text(metrics->otmpFaceName), u"Liberation Sans");
  EXPECT_EQ(text(metrics->otmpFamilyName), u"Liberation Sans");
  EXPECT_EQ(text(metrics->otmpStyleName), u"Bold Italic");
  EXPECT_EQ(text(metrics->otmpFullName), u"Liberation Sans Bold Italic");

  // A shorter copy fills that much and no more.
  std::vector<BYTE> part(16, 0xCC);
  // A 12-byte capacity copies the first 12 bytes and returns 12, leaving the guard byte at index
  // 12.
  EXPECT_EQ(GetOutlineTextMetricsW(display.Get(), 12, reinterpret_cast<OUTLINETEXTMETRICW*>(part.data())), 12u);
  EXPECT_EQ(part[12], 0xCC);
  DeleteObject(font);
}

TEST(OutlineMetricsTest, ContextWithoutFontHasNoMetrics) {
  CTestDisplay display;
  OUTLINETEXTMETRICW metrics{};
  SetLastError(ERROR_SUCCESS);
  // The fresh context has had no font selected into it, so the call fails with
  // ERROR_INVALID_HANDLE; a null context fails as well.
  EXPECT_EQ(GetOutlineTextMetricsW(display.Get(), sizeof(metrics), &metrics), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetOutlineTextMetricsW(nullptr, 0, nullptr), 0u);
}

}  // namespace
