// CFontManager: texts registered by name, fonts shared by face and style
// (ASCII case aside), subsets covering every text of a font in registration
// order, the style-simulation mark and the measurement it chooses, copies
// handed out, and the refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "driver/xps/filter/fonts/font_key.h"
#include "driver/xps/filter/fonts/font_manager.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_parts.h"
#include "tests/support/fake_streams.h"

namespace {

using fonttest::CFreeTypeFace;
using fonttest::OutlineOf;

std::u16string ToText(BSTR text) {
  // The BSTR is always freed, and a null one gives an empty string.
  std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  return copy;
}

std::u16string KeyOf(CEmbeddedFont& font) {
  BSTR key = nullptr;
  EXPECT_EQ(S_OK, font.GetKey(&key));
  return ToText(key);
}

std::u16string FaceOf(const CEmbeddedFont& font) {
  BSTR face = nullptr;
  EXPECT_EQ(S_OK, font.GetFaceName(&face));
  return ToText(face);
}

// Returns a copy of the glyph ids registered under the name. The manager's array is released with
// std::free, as the manager's arrays are everywhere in this file.
std::vector<USHORT> Glyphs(CFontManager& manager, LPCWSTR name) {
  USHORT* glyphs = nullptr;
  UINT count = 0;
  EXPECT_EQ(S_OK, manager.GetGlyphIndices(name, &glyphs, &count));
  std::vector<USHORT> copy(glyphs, glyphs + count);
  std::free(glyphs);
  return copy;
}

// Maps each code point one by one through the font file's cmap with FreeType. That gives the ids
// the manager should report for text needing no shaping.
std::vector<USHORT> CmapGlyphs(const char* file, const std::u32string& text) {
  const CFreeTypeFace face(fonttest::ReadFileBytes(hermetic_fonts::FontFile(file)));
  std::vector<USHORT> glyphs;
  for (char32_t c : text) glyphs.push_back(static_cast<USHORT>(FT_Get_Char_Index(face.Get(), c)));
  return glyphs;
}

class FontManagerTest : public ::testing::Test {
 protected:
  // Each test starts GDI+ in SetUp and shuts it down in TearDown, since the manager's measurements
  // need it.
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
  }
  void TearDown() override { GdiplusShutdown(token_); }

  CFontManager manager_;

 private:
  ULONG_PTR token_ = 0;
};

TEST_F(FontManagerTest, SecondRegistrationUnderTheSameNameIsIgnored) {
  ASSERT_EQ(S_OK, manager_.RegisterText(u"WATERMARK", u"Draft", hermetic_fonts::kDejaVuSans, 20, FontStyle::Regular));
  // The second call succeeds yet changes nothing. Size, glyphs, face, style and key all still come
  // from the first registration.
  EXPECT_EQ(S_OK, manager_.RegisterText(u"WATERMARK", u"Other", hermetic_fonts::kLiberationSans, 30, FontStyle::Bold));
  int size = 0;
  ASSERT_EQ(S_OK, manager_.GetPointSize(u"WATERMARK", &size));
  EXPECT_EQ(20, size);
  EXPECT_EQ(CmapGlyphs("DejaVuSans.ttf", U"Draft"), Glyphs(manager_, u"WATERMARK"));
  CEmbeddedFont* font = nullptr;
  ASSERT_EQ(S_OK, manager_.GetFont(u"WATERMARK", &font));
  EXPECT_EQ(u"DejaVu Sans", FaceOf(*font));
  EXPECT_EQ(FontStyle::Regular, font->GetStyle());
  // The key is the face name, then the style code (0 for Regular), then the texts registered for
  // that font.
  EXPECT_EQ(u"DejaVu Sans_0_Draft", KeyOf(*font));
}

TEST_F(FontManagerTest, TextsOfOneFaceShareAFontSubsetToBothInRegistrationOrder) {
  ASSERT_EQ(S_OK, manager_.RegisterText(u"first", u"Hello", hermetic_fonts::kDejaVuSans, 20, FontStyle::Regular));
  ASSERT_EQ(S_OK, manager_.RegisterText(u"second", u"Quiz", hermetic_fonts::kDejaVuSans, 48, FontStyle::Regular));
  CEmbeddedFont* first = nullptr;
  CEmbeddedFont* second = nullptr;
  ASSERT_EQ(S_OK, manager_.GetFont(u"first", &first));
  ASSERT_EQ(S_OK, manager_.GetFont(u"second", &second));
  // Both names resolve to the same font object, and its key joins the texts in the order they were
  // registered.
  EXPECT_EQ(first, second);
  EXPECT_EQ(u"DejaVu Sans_0_HelloQuiz", KeyOf(*first));

  // The part written now carries the glyphs of both texts.
  auto part = MakeFake<CFakeFontPart>();
  auto stream = MakeFake<CFakeWriteStream>();
  ASSERT_EQ(S_OK, first->Write(part.Get(), stream.Get()));
  const CFreeTypeFace full(fonttest::ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf")));
  // The written stream is loaded as a font by itself. Each glyph of either text must have a
  // non-empty outline identical to the full file's.
  const CFreeTypeFace subset(std::vector<BYTE>(stream->Bytes().begin(), stream->Bytes().end()));
  ASSERT_TRUE(subset.Loaded());
  for (const auto& name : {u"first", u"second"}) {
    for (USHORT glyph : Glyphs(manager_, name)) {
      EXPECT_FALSE(OutlineOf(subset.Get(), glyph).points.empty()) << glyph;
      EXPECT_EQ(OutlineOf(full.Get(), glyph), OutlineOf(subset.Get(), glyph)) << glyph;
    }
  }
  // A third text widens the subset of the font already handed out.
  ASSERT_EQ(S_OK, manager_.RegisterText(u"third", u"Z", hermetic_fonts::kDejaVuSans, 9, FontStyle::Regular));
  // The font was already written, yet the later registration still appends "Z" to the same shared
  // font's key.
  ASSERT_EQ(S_OK, manager_.GetFont(u"first", &first));
  EXPECT_EQ(u"DejaVu Sans_0_HelloQuizZ", KeyOf(*first));
}

TEST_F(FontManagerTest, FaceNamesDifferingInAsciiCaseShareAFont) {
  ASSERT_EQ(S_OK, manager_.RegisterText(u"upper", u"AB", u"LIBERATION SANS", 20, FontStyle::Italic));
  ASSERT_EQ(S_OK, manager_.RegisterText(u"lower", u"cd", u"liberation sans", 20, FontStyle::Italic));
  ASSERT_EQ(S_OK, manager_.RegisterText(u"bold", u"ef", u"liberation sans", 20, FontStyle::Bold));
  CEmbeddedFont* upper = nullptr;
  CEmbeddedFont* lower = nullptr;
  CEmbeddedFont* bold = nullptr;
  ASSERT_EQ(S_OK, manager_.GetFont(u"upper", &upper));
  ASSERT_EQ(S_OK, manager_.GetFont(u"lower", &lower));
  ASSERT_EQ(S_OK, manager_.GetFont(u"bold", &bold));
  // The face names differ only in ASCII case and share one font. The same face in Bold gets its
  // own font.
  EXPECT_EQ(upper, lower);
  EXPECT_NE(upper, bold);
  // The glyphs match the italic file's cmap, showing the shared font was made from the italic
  // face.
  EXPECT_EQ(CmapGlyphs("LiberationSans-Italic.ttf", U"cd"), Glyphs(manager_, u"lower"));
}

struct StyleCase {
  const char* name;
  const char16_t* face;
  FontStyle requested;
  FontStyle fontStyle;
  // The mark is 1 when a Bold or Italic request was served by a Regular font, and 0 otherwise.
  int mark;
};

class StyleSimulationTest : public FontManagerTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleSimulationTest, MarksAStyleThatFellToRegularAndMeasuresForIt) {
  const StyleCase& c = GetParam();
  ASSERT_EQ(S_OK, manager_.RegisterText(u"text", u"HOH", c.face, 30, c.requested));
  int mark = -1;
  ASSERT_EQ(S_OK, manager_.NeedsStyleSimulation(u"text", &mark));
  EXPECT_EQ(c.mark, mark);
  CEmbeddedFont* font = nullptr;
  ASSERT_EQ(S_OK, manager_.GetFont(u"text", &font));
  EXPECT_EQ(c.fontStyle, font->GetStyle());

  // The measurement is the font's, in the style the reader will draw.
  double extent[2] = {};
  double shift[2] = {};
  // MeasureText must equal the font's own Measure in the requested style when the mark is set,
  // since the reader will simulate it, and in the font's real style otherwise.
  ASSERT_EQ(S_OK, manager_.MeasureText(u"text", false, extent, shift));
  const std::vector<USHORT> glyphs = Glyphs(manager_, u"text");
  double expected[2] = {};
  double expectedShift[2] = {};
  ASSERT_EQ(S_OK, font->Measure(u"HOH", glyphs.data(), static_cast<UINT>(glyphs.size()), 30,
                                c.mark ? c.requested : c.fontStyle, false, expected, expectedShift));
  EXPECT_EQ(expected[0], extent[0]);
  EXPECT_EQ(expected[1], extent[1]);
  if (c.mark) {
    double plain[2] = {};
    ASSERT_EQ(S_OK, font->Measure(u"HOH", glyphs.data(), static_cast<UINT>(glyphs.size()), 30, FontStyle::Regular,
                                  false, plain, expectedShift));
    // The simulated style measures wider than plain Regular for both simulated bold and simulated
    // italic.
    EXPECT_GT(extent[0], plain[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StyleSimulationTest,
    ::testing::Values(
        StyleCase{"BoldOfRegularOnly", hermetic_fonts::kRegularOnly, FontStyle::Bold, FontStyle::Regular, 1},
        StyleCase{"ItalicOfRegularOnly", hermetic_fonts::kRegularOnly, FontStyle::Italic, FontStyle::Regular, 1},
        StyleCase{"RegularOfRegularOnly", hermetic_fonts::kRegularOnly, FontStyle::Regular, FontStyle::Regular, 0},
        StyleCase{"BoldOfAFamilyWithBold", hermetic_fonts::kLiberationSans, FontStyle::Bold, FontStyle::Bold, 0},
        // Falling to Bold is not falling to Regular: no mark.
        StyleCase{"BoldItalicOfBoldOnly", hermetic_fonts::kBoldOnly, FontStyle::BoldItalic, FontStyle::Bold, 0}),
    CaseName());

TEST_F(FontManagerTest, ReturnedArraysAreIndependentCopies) {
  ASSERT_EQ(S_OK, manager_.RegisterText(u"text", u"fi Ab", hermetic_fonts::kNotoSans, 20, FontStyle::Regular));
  USHORT* glyphs = nullptr;
  UINT glyphCount = 0;
  ASSERT_EQ(S_OK, manager_.GetGlyphIndices(u"text", &glyphs, &glyphCount));
  const std::vector<USHORT> original(glyphs, glyphs + glyphCount);
  ClusterRecord* clusters = nullptr;
  UINT clusterCount = 0;
  ASSERT_EQ(S_OK, manager_.GetClusters(u"text", &clusters, &clusterCount));
  const std::vector<ClusterRecord> originalClusters(clusters, clusters + clusterCount);
  // The records cover the text and the glyphs exactly.
  EXPECT_EQ(5u, std::accumulate(clusters, clusters + clusterCount, 0u,
                                [](unsigned sum, const ClusterRecord& r) { return sum + r.characterCount; }));
  EXPECT_EQ(glyphCount, std::accumulate(clusters, clusters + clusterCount, 0u,
                                        [](unsigned sum, const ClusterRecord& r) { return sum + r.glyphCount; }));

  // The returned arrays are altered and freed. Later calls still give the original values, so each
  // call hands out a fresh copy.
  glyphs[0] = 0xBEEF;
  clusters[0].glyphCount = 99;
  std::free(glyphs);
  std::free(clusters);
  EXPECT_EQ(original, Glyphs(manager_, u"text"));
  ASSERT_EQ(S_OK, manager_.GetClusters(u"text", &clusters, &clusterCount));
  ASSERT_EQ(originalClusters.size(), clusterCount);
  EXPECT_EQ(originalClusters[0].glyphCount, clusters[0].glyphCount);
  std::free(clusters);
}

TEST_F(FontManagerTest, FontThatMayNotBeSubsetRecordsNoTexts) {
  ASSERT_EQ(S_OK, manager_.RegisterText(u"a", u"Draft", hermetic_fonts::kNoSubset, 20, FontStyle::Regular));
  ASSERT_EQ(S_OK, manager_.RegisterText(u"b", u"Copy", hermetic_fonts::kNoSubset, 20, FontStyle::Regular));
  CEmbeddedFont* font = nullptr;
  ASSERT_EQ(S_OK, manager_.GetFont(u"b", &font));
  // No text is appended to the key for a font that may not be subset. The written stream is the
  // whole font file, byte for byte.
  EXPECT_EQ(u"XPSWM No Subset_0", KeyOf(*font));
  auto part = MakeFake<CFakeFontPart>();
  auto stream = MakeFake<CFakeWriteStream>();
  ASSERT_EQ(S_OK, font->Write(part.Get(), stream.Get()));
  const std::vector<BYTE> file = fonttest::ReadFileBytes(hermetic_fonts::FontFile("xpswm-no-subset.ttf"));
  EXPECT_EQ(file, std::vector<BYTE>(stream->Bytes().begin(), stream->Bytes().end()));
}

TEST_F(FontManagerTest, RefusesWithoutChangingWhatItHas) {
  EXPECT_EQ(E_INVALIDARG, manager_.RegisterText(u"", u"x", hermetic_fonts::kDejaVuSans, 20, FontStyle::Regular));
  EXPECT_EQ(E_INVALIDARG, manager_.RegisterText(u"n", u"", hermetic_fonts::kDejaVuSans, 20, FontStyle::Regular));
  EXPECT_EQ(E_INVALIDARG, manager_.RegisterText(u"n", u"x", nullptr, 20, FontStyle::Regular));
  // A face that can be neither selected nor found among the fonts made.
  EXPECT_EQ(E_UNEXPECTED, manager_.RegisterText(u"n", u"x", u"A Face Name Far Too Long For The Platform",
                                                20, FontStyle::Regular));
  int size = -1;
  // None of the failed registrations stored the name "n", and the size output is left at −1.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.GetPointSize(u"n", &size));
  EXPECT_EQ(-1, size);

  ASSERT_EQ(S_OK, manager_.RegisterText(u"n", u"x", hermetic_fonts::kDejaVuSans, 20, FontStyle::Regular));
  USHORT* glyphs = nullptr;
  UINT count = 7;
  ClusterRecord* clusters = nullptr;
  CEmbeddedFont* font = nullptr;
  double pair[2] = {};
  int mark = -1;
  // Names match case-sensitively, so "N" is not "n". On this failure the outputs are reset to null
  // and 0, not left as they were.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.GetGlyphIndices(u"N", &glyphs, &count));
  EXPECT_EQ(nullptr, glyphs);
  EXPECT_EQ(0u, count);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.GetClusters(u"other", &clusters, &count));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.NeedsStyleSimulation(u"other", &mark));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.MeasureText(u"other", true, pair, pair));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), manager_.GetFont(u"other", &font));
  EXPECT_EQ(E_INVALIDARG, manager_.GetPointSize(u"", &size));
  EXPECT_EQ(E_POINTER, manager_.GetPointSize(u"n", nullptr));
  EXPECT_EQ(E_POINTER, manager_.GetGlyphIndices(u"n", nullptr, &count));
  EXPECT_EQ(E_POINTER, manager_.MeasureText(u"n", true, nullptr, pair));
  EXPECT_EQ(E_POINTER, manager_.GetFont(u"n", nullptr));
  // None of the refusals changed the registration, so "n" still reports the size it was given.
  ASSERT_EQ(S_OK, manager_.GetPointSize(u"n", &size));
  EXPECT_EQ(20, size);
}

TEST(FontKeyTest, LowersAsciiLettersOnly) {
  BSTR key = nullptr;
  // Only ASCII letters are lowered, so "Ä" stays as it is. The style code follows an underscore,
  // with BoldItalic giving 3.
  ASSERT_EQ(S_OK, MakeFontKey(u"Ärial BLACK", FontStyle::BoldItalic, &key));
  EXPECT_EQ(u"Ärial black_3", ToText(key));
  EXPECT_EQ(E_INVALIDARG, MakeFontKey(u"", FontStyle::Regular, &key));
  EXPECT_EQ(E_POINTER, MakeFontKey(u"Face", FontStyle::Regular, nullptr));
}

}  // namespace
