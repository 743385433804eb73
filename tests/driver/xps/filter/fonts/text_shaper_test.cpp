// CTextShaper: a text as glyph indices and cluster records, runs in visual
// order, with the default-glyph count. Expected glyphs come from the fonts'
// own character maps, read with FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/xps/filter/fonts/gdi_font_context.h"
#include "driver/xps/filter/fonts/text_shaper.h"
#include "platform/uniscribe/script_table.h"
#include "tests/fonts/hermetic_fonts.h"

namespace {

// Glyph index 0 is a TrueType font's default glyph, the one the shaper writes where the font maps
// no glyph; expected glyph lists and default counts compare against it.
constexpr WORD kDefaultGlyph = 0;

// Opens a fresh FreeType library and face for each lookup and frees both before returning, so
// calls share no state. FT_Get_Char_Index gives 0 for a code point the character map lacks, which
// equals kDefaultGlyph. Setup failures are reported with EXPECT, so the calling test carries on.
WORD GlyphOf(const std::string& file, char32_t codePoint) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, hermetic_fonts::FontFile(file).c_str(), 0, &face), 0);
  const auto glyph = static_cast<WORD>(FT_Get_Char_Index(face, codePoint));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return glyph;
}

using Records = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Lists each cluster record as (characterCount, glyphCount) in the order the shaper stores them,
// so a whole sequence compares with one EXPECT_EQ.
Records RecordsOf(const CTextShaper& shaper) {
  Records records;
  for (UINT i = 0; i < shaper.GetClusterCount(); ++i) {
    records.emplace_back(shaper.GetClusterRecords()[i].characterCount, shaper.GetClusterRecords()[i].glyphCount);
  }
  return records;
}

// Copies the glyph indices of all runs, in the shaper's stored order.
std::vector<WORD> GlyphsOf(const CTextShaper& shaper) {
  return std::vector<WORD>(shaper.GetGlyphIndices(), shaper.GetGlyphIndices() + shaper.GetGlyphCount());
}

// The records cover the text and the glyphs exactly.
void ExpectRecordsCover(const CTextShaper& shaper, std::size_t length) {
  // Every record must cover at least one character, the character counts must add up to the UTF-16
  // length and the glyph counts to the glyph count. For "fi" shaped to a ligature, the one record
  // {2, 1} gives 2 characters and 1 glyph.
  std::size_t characters = 0;
  std::size_t glyphs = 0;
  for (const auto& [characterCount, glyphCount] : RecordsOf(shaper)) {
    EXPECT_GE(characterCount, 1u);
    characters += characterCount;
    glyphs += glyphCount;
  }
  EXPECT_EQ(characters, length);
  EXPECT_EQ(glyphs, shaper.GetGlyphCount());
}

// A context with face at 12 points.
class CFontOnDisplay {
 public:
  // A failed CreateFont is recorded but the object is still built, so the test goes on and its
  // Shape call reports against that context.
  explicit CFontOnDisplay(const char16_t* face) { EXPECT_EQ(context_.CreateFont(face, 12), S_OK); }
  HDC Get() const { return context_.GetDeviceContext(); }

 private:
  CGdiFontContext context_;
};

struct ShapingCase {
  const char* name;
  const char16_t* face;
  std::string file;
  std::u16string text;
  std::vector<char32_t> glyphsOf;  // expected glyphs by code point; 0xFFFFFFFF for the default glyph
  // Expected records in stored order, each as {characters, glyphs}.
  Records records;
  // The expected IsMissing: true when some character was given the default glyph.
  bool missing;
};

TEST(TextShaperTest, TextBecomesGlyphsAndClusterRecords) {
  // No code point exceeds 0x10FFFF, so this marker cannot clash with a real entry of glyphsOf.
  constexpr char32_t kDefault = 0xFFFFFFFF;
  // In the Hebrew case alef, bet and the dagesh on bet come out reversed, so bet with its mark is
  // the first record {2, 2}. U+1D400 takes two UTF-16 units, hence {2, 1}, and that case's missing
  // flag follows whether the font maps it.
  const ShapingCase cases[] = {
      {"one character", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"A", {U'A'}, {{1, 1}}, false},
      {"ligature", hermetic_fonts::kNotoSans, "NotoSans-Regular.ttf", u"fi", {U'\uFB01'}, {{2, 1}}, false},
      {"base and combining mark", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"x\u0301", {U'x', U'\u0301'},
       {{2, 2}}, false},
      {"right to left run, records from its last character", hermetic_fonts::kNotoSansHebrew,
       "NotoSansHebrew-Regular.ttf", u"\u05D0\u05D1\u05BC", {U'\u05BC', U'\u05D1', U'\u05D0'}, {{2, 2}, {1, 1}},
       false},
      {"surrogate pair is one cluster", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"a\U0001D400",
       {U'a', U'\U0001D400'}, {{1, 1}, {2, 1}}, GlyphOf("DejaVuSans.ttf", U'\U0001D400') == 0},
      {"script the font lacks: default glyph", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"A\u0915",
       {U'A', kDefault}, {{1, 1}, {1, 1}}, true},
      {"three simple items: merged, no ligature", hermetic_fonts::kNotoSans, "NotoSans-Regular.ttf",
       u"fi\u03B1\u0430", {U'f', U'i', U'\u03B1', U'\u0430'}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, false},
  };
  // Each case gets its own context and a new shaper, so nothing carries over from one case to the
  // next.
  for (const ShapingCase& test : cases) {
    CFontOnDisplay display(test.face);
    CTextShaper shaper;
    // An ASSERT here ends the whole test at the first failing case; the streamed name says which
    // one.
    ASSERT_EQ(shaper.Shape(display.Get(), test.text.c_str()), S_OK) << test.name;
    EXPECT_TRUE(shaper.IsValid()) << test.name;
    std::vector<WORD> expected;
    for (char32_t cp : test.glyphsOf) expected.push_back(cp == kDefault ? kDefaultGlyph : GlyphOf(test.file, cp));
    EXPECT_EQ(GlyphsOf(shaper), expected) << test.name;
    EXPECT_EQ(RecordsOf(shaper), test.records) << test.name;
    EXPECT_EQ(shaper.IsMissing(), test.missing) << test.name;
    // Covered glyphs are all but the default ones: for "A" with U+0915, two glyphs less one
    // default gives 1.
    const auto defaults = static_cast<UINT>(std::count(expected.begin(), expected.end(), kDefaultGlyph));
    EXPECT_EQ(shaper.GetCoveredCount(), shaper.GetGlyphCount() - defaults) << test.name;
    ExpectRecordsCover(shaper, test.text.size());
  }
}

TEST(TextShaperTest, ArabicLigatureRecordsStartFromTheLastCharacter) {
  // beh, lam, alef: lam-alef is one glyph, drawn left of beh.
  CFontOnDisplay display(hermetic_fonts::kNotoSansArabic);
  CTextShaper shaper;
  ASSERT_EQ(shaper.Shape(display.Get(), u"\u0628\u0644\u0627"), S_OK);
  // Records follow the drawn order, so the ligature's record {2, 1} leads and beh's {1, 1} comes
  // second, two glyphs in all.
  EXPECT_EQ(RecordsOf(shaper), (Records{{2, 1}, {1, 1}}));
  EXPECT_EQ(shaper.GetGlyphCount(), 2u);
  EXPECT_FALSE(shaper.IsMissing());
}

TEST(TextShaperTest, MixedDirectionsComeInVisualOrderAndLineUp) {
  // Latin, then Hebrew and Arabic at level 1: the two right to left runs
  // swap places, and each runs right to left inside.
  CFontOnDisplay display(hermetic_fonts::kDejaVuSans);
  CTextShaper shaper;
  const std::u16string text = u"ab \u05D0\u05D1 \u0628\u062A";
  ASSERT_EQ(shaper.Shape(display.Get(), text.c_str()), S_OK);

  // In logical order the runs are "ab " (3 characters), the Hebrew letters with the space after
  // them (3) and the two Arabic letters (2).
  ASSERT_EQ(shaper.GetRuns().size(), 3u);
  // Visual order {0, 2, 1} draws the Latin run, then the Arabic one, then the Hebrew one.
  EXPECT_EQ(shaper.GetVisualOrder(), (std::vector<int>{0, 2, 1}));
  const std::vector<WORD> glyphs = GlyphsOf(shaper);
  ASSERT_EQ(glyphs.size(), 8u);
  const std::string file = "DejaVuSans.ttf";
  EXPECT_EQ(std::vector<WORD>(glyphs.begin(), glyphs.begin() + 3),
            (std::vector<WORD>{GlyphOf(file, U'a'), GlyphOf(file, U'b'), GlyphOf(file, U' ')}));
  EXPECT_NE(glyphs[3], kDefaultGlyph);  // teh, final form
  EXPECT_NE(glyphs[4], kDefaultGlyph);  // beh, initial form
  // The Hebrew run reversed: its trailing space comes first, then bet, then alef.
  EXPECT_EQ(std::vector<WORD>(glyphs.begin() + 5, glyphs.end()),
            (std::vector<WORD>{GlyphOf(file, U' '), GlyphOf(file, U'\u05D1'), GlyphOf(file, U'\u05D0')}));
  EXPECT_EQ(RecordsOf(shaper), Records(8, {1, 1}));
  // Each run's records account for exactly its glyphs, run by run.
  std::size_t record = 0;
  for (const int index : shaper.GetVisualOrder()) {
    const CTextShaper::Run& run = shaper.GetRuns()[static_cast<std::size_t>(index)];
    std::uint32_t characters = 0;
    std::uint32_t runGlyphs = 0;
    // Adds records until the run's characters are reached; a record that straddled two runs would
    // overshoot and fail the checks below.
    while (characters < run.characterCount) {
      characters += shaper.GetClusterRecords()[record].characterCount;
      runGlyphs += shaper.GetClusterRecords()[record].glyphCount;
      ++record;
    }
    EXPECT_EQ(characters, run.characterCount);
    EXPECT_EQ(runGlyphs, run.glyphCount);
  }
}

TEST(TextShaperTest, ThreeSimpleItemsBecomeTwoRuns) {
  CFontOnDisplay display(hermetic_fonts::kDejaVuSans);
  CTextShaper shaper;
  // Latin and Greek merge into one six-character run marked SCRIPT_UNDEFINED, while the Cyrillic
  // letters keep a run of their own with their script number.
  ASSERT_EQ(shaper.Shape(display.Get(), u"abc\u03B1\u03B2\u03B3\u0430\u0431\u0432"), S_OK);
  const std::vector<CTextShaper::Run>& runs = shaper.GetRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].firstCharacter, 0u);
  EXPECT_EQ(runs[0].characterCount, 6u);
  EXPECT_EQ(runs[0].item->a.eScript, SCRIPT_UNDEFINED);
  EXPECT_EQ(runs[1].firstCharacter, 6u);
  EXPECT_EQ(runs[1].characterCount, 3u);
  EXPECT_EQ(runs[1].item->a.eScript, ScriptNumber(HB_SCRIPT_CYRILLIC));
}

TEST(TextShaperTest, RunOfTheScriptTheFontLacksIsShapedAsUndefined) {
  CFontOnDisplay display(hermetic_fonts::kDejaVuSans);
  CTextShaper shaper;
  // DejaVu Sans has no Devanagari, so the second run is shaped as undefined: both its characters
  // get glyph 0, IsMissing turns true and only A counts as covered.
  ASSERT_EQ(shaper.Shape(display.Get(), u"A\u0915\u093F"), S_OK);
  ASSERT_EQ(shaper.GetRuns().size(), 2u);
  EXPECT_EQ(shaper.GetRuns()[1].item->a.eScript, SCRIPT_UNDEFINED);
  EXPECT_EQ(GlyphsOf(shaper), (std::vector<WORD>{GlyphOf("DejaVuSans.ttf", U'A'), kDefaultGlyph, kDefaultGlyph}));
  EXPECT_TRUE(shaper.IsMissing());
  EXPECT_EQ(shaper.GetCoveredCount(), 1u);
}

TEST(TextShaperTest, BuffersGrowForRunsOfManyGlyphsAndManyRuns) {
  CFontOnDisplay display(hermetic_fonts::kDejaVuSans);
  CTextShaper shaper;
  // A vowel sign without a consonant is drawn with a dotted circle: two
  // glyphs for one character, more than the first shaping call has room for.
  CFontOnDisplay devanagari(hermetic_fonts::kNotoSansDevanagari);
  ASSERT_EQ(shaper.Shape(devanagari.Get(), u"\u093F"), S_OK);
  EXPECT_EQ(shaper.GetGlyphCount(), 2u);
  // One record {1, 2} holds the single character and both of its glyphs; the same shaper is then
  // reused with another font.
  EXPECT_EQ(RecordsOf(shaper), (Records{{1, 2}}));

  // Many items: more than the first guess at their number.
  std::u16string mixed;
  // Forty copies of six characters make 240 characters whose direction changes at each Hebrew
  // pair, so many runs result; more than 16 are expected.
  for (int i = 0; i < 40; ++i) mixed += u"ab \u05D0\u05D1 ";
  ASSERT_EQ(shaper.Shape(display.Get(), mixed.c_str()), S_OK);
  EXPECT_GT(shaper.GetRuns().size(), 16u);
  EXPECT_FALSE(shaper.IsMissing());
  ExpectRecordsCover(shaper, mixed.size());
}

TEST(TextShaperTest, FailuresLeaveTheShaperInvalid) {
  CFontOnDisplay display(hermetic_fonts::kDejaVuSans);
  CTextShaper shaper;
  ASSERT_EQ(shaper.Shape(display.Get(), u"ab"), S_OK);
  // A null device context is refused with E_HANDLE, and the earlier successful result no longer
  // counts as valid.
  EXPECT_EQ(shaper.Shape(nullptr, u"ab"), E_HANDLE);
  EXPECT_FALSE(shaper.IsValid());
  EXPECT_EQ(shaper.Shape(display.Get(), u""), E_INVALIDARG);
  EXPECT_EQ(shaper.Shape(display.Get(), nullptr), E_INVALIDARG);
  CGdiFontContext fontless;
  // A context on which CreateFont was never called is refused with E_HANDLE as well.
  EXPECT_EQ(shaper.Shape(fontless.GetDeviceContext(), u"ab"), E_HANDLE);
  EXPECT_FALSE(shaper.IsValid());
  // After the failures, a new success must show only this text's two glyphs.
  ASSERT_EQ(shaper.Shape(display.Get(), u"ab"), S_OK);
  EXPECT_EQ(shaper.GetGlyphCount(), 2u) << "a failed shaping left something behind";
}

}  // namespace
