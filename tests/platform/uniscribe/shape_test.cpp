// ScriptShape: glyphs in visual order with a cluster map, for a script or
// for the undefined script; and the errors around it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uniscribe/usp.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/uniscribe/shaping_test_support.h"

namespace {

// Tests ScriptShape, which turns a run of UTF-16 text into glyphs in visual order, with one
// cluster index per character pointing at that character's first glyph. It also covers
// ScriptFreeCache and ScriptGetFontProperties. Expected glyphs are found through GlyphOf from the
// face's font file, so a case names code points rather than glyph numbers. The undefined script
// maps each character through the font's character map alone, while a real script is shaped. The
// SCRIPT_CACHE keeps fonts and shaped runs between calls, so several tests shape the same text
// under different settings to check which result comes back.
struct ShapeCase {
  const char* name;
  std::u16string face;
  std::string file;  // the face's file, for the expected glyphs
  std::u16string text;
  hb_script_t script;  // HB_SCRIPT_INVALID: SCRIPT_UNDEFINED
  bool rightToLeft;
  std::vector<char32_t> glyphsOf;  // expected glyphs, by the code point the font maps to them
  std::vector<WORD> clusters;
};

TEST(ShapeTest, GlyphsAndClustersComeInTheGlyphRunForm) {
  const ShapeCase cases[] = {
      {"one character", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"A", HB_SCRIPT_LATIN, false, {U'A'}, {0}},
      {"ligature", hermetic_fonts::kNotoSans, "NotoSans-Regular.ttf", u"fi", HB_SCRIPT_LATIN, false, {U'\uFB01'},
       {0, 0}},
      {"base and combining mark", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"x\u0301", HB_SCRIPT_LATIN, false,
       {U'x', U'\u0301'}, {0, 0}},
      {"right to left", hermetic_fonts::kNotoSansHebrew, "NotoSansHebrew-Regular.ttf", u"\u05D0\u05D1\u05D2",
       HB_SCRIPT_HEBREW, true, {U'\u05D2', U'\u05D1', U'\u05D0'}, {2, 1, 0}},
      {"undefined script maps characters alone", hermetic_fonts::kNotoSans, "NotoSans-Regular.ttf", u"fi",
       HB_SCRIPT_INVALID, false, {U'f', U'i'}, {0, 1}},
      {"undefined script right to left", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"\u05D0\u05D1",
       HB_SCRIPT_INVALID, true, {U'\u05D1', U'\u05D0'}, {1, 0}},
      {"undefined script, surrogate pair", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"a\U0001D400b",
       HB_SCRIPT_INVALID, false, {U'a', U'\U0001D400', U'b'}, {0, 1, 1, 2}},
      {"character the font lacks, simple script", hermetic_fonts::kLiberationSans, "LiberationSans-Regular.ttf",
       u"a\u0915", HB_SCRIPT_LATIN, false, {U'a', U'\u0915'}, {0, 1}},
  };
  for (const ShapeCase& test : cases) {
    CShapingContext context(test.face);
    // Analysis builds the SCRIPT_ANALYSIS for the script and direction. ShapeText returns the
    // HRESULT with the glyphs, clusters and visual attributes.
    const Shaped shaped = ShapeText(context.Get(), test.text, Analysis(test.script, test.rightToLeft));
    ASSERT_EQ(shaped.hr, S_OK) << test.name;
    std::vector<WORD> expected;
    // Each expected code point is turned into the glyph the font maps it to. For the ligature case
    // U+FB01 gives the single fi glyph that both characters point to.
    for (char32_t cp : test.glyphsOf) expected.push_back(GlyphOf(test.file, cp));
    EXPECT_EQ(shaped.glyphs, expected) << test.name;
    // In right-to-left text, clusters count glyphs in visual order. The first Hebrew letter is
    // drawn rightmost, so its cluster is 2. The two code units of a surrogate pair share glyph 1,
    // which gives {0, 1, 1, 2}.
    EXPECT_EQ(shaped.clusters, test.clusters) << test.name;
  }
}

TEST(ShapeTest, ArabicLigatureStaysOneClusterInVisualOrder) {
  // beh, lam, alef: lam and alef join into one glyph, drawn left of beh.
  CShapingContext context(hermetic_fonts::kNotoSansArabic);
  const Shaped shaped = ShapeText(context.Get(), u"\u0628\u0644\u0627", Analysis(HB_SCRIPT_ARABIC, true));
  ASSERT_EQ(shaped.hr, S_OK);
  ASSERT_EQ(shaped.glyphs.size(), 2u);
  // Beh is drawn on the right, so it is glyph 1. Lam and alef both point to the joined glyph 0.
  EXPECT_EQ(shaped.clusters, (std::vector<WORD>{1, 0, 0}));
  // Glyph 0 is the font's default glyph (see wgDefault below), so a nonzero glyph shows the
  // ligature was found in the font.
  EXPECT_NE(shaped.glyphs[0], 0);
  EXPECT_NE(shaped.glyphs[1], GlyphOf("NotoSansArabic-Regular.ttf", U'\u0628')) << "beh kept its isolated form";
}

// Runs shaped before are kept by font, script, direction and text: the
// same text in another script or direction is shaped anew, and shaping the
// first way again gives the first run.
TEST(ShapeTest, KeptRunsAreThoseOfTheirScriptAndDirection) {
  const std::u16string text = u"\u0628\u0644\u0627";
  CShapingContext context(hermetic_fonts::kNotoSansArabic);
  const Shaped joined = ShapeText(context.Get(), text, Analysis(HB_SCRIPT_ARABIC, true));
  // The same text with the undefined script and right to left must give the character-mapped
  // glyphs reversed, not the joined run kept from the first call.
  const Shaped mapped = ShapeText(context.Get(), text, Analysis(HB_SCRIPT_INVALID, true));
  const Shaped leftToRight = ShapeText(context.Get(), text, Analysis(HB_SCRIPT_INVALID, false));
  const Shaped joinedAgain = ShapeText(context.Get(), text, Analysis(HB_SCRIPT_ARABIC, true));
  ASSERT_EQ(joined.hr, S_OK);
  ASSERT_EQ(mapped.hr, S_OK);
  ASSERT_EQ(leftToRight.hr, S_OK);
  EXPECT_EQ(joined.glyphs.size(), 2u);
  const WORD beh = GlyphOf("NotoSansArabic-Regular.ttf", U'\u0628');
  const WORD lam = GlyphOf("NotoSansArabic-Regular.ttf", U'\u0644');
  const WORD alef = GlyphOf("NotoSansArabic-Regular.ttf", U'\u0627');
  EXPECT_EQ(mapped.glyphs, (std::vector<WORD>{alef, lam, beh}));
  EXPECT_EQ(leftToRight.glyphs, (std::vector<WORD>{beh, lam, alef}));
  // Shaping the Arabic way again must give back the first run exactly, with both its glyphs and
  // its clusters.
  EXPECT_EQ(joinedAgain.glyphs, joined.glyphs);
  EXPECT_EQ(joinedAgain.clusters, joined.clusters);

  CShapingContext other(hermetic_fonts::kDejaVuSans);
  // A second context with another face must map the text through that face's own character map,
  // not reuse runs shaped in Noto Sans Arabic.
  const Shaped inDejaVu = ShapeText(other.Get(), text, Analysis(HB_SCRIPT_INVALID, false));
  ASSERT_EQ(inDejaVu.hr, S_OK);
  EXPECT_EQ(inDejaVu.glyphs, (std::vector<WORD>{GlyphOf("DejaVuSans.ttf", U'\u0628'),
                                                GlyphOf("DejaVuSans.ttf", U'\u0644'),
                                                GlyphOf("DejaVuSans.ttf", U'\u0627')}));
}

struct InvisibleCase {
  const char* name;
  std::u16string face;
  std::string file;
  std::u16string text;
  hb_script_t script;  // HB_SCRIPT_INVALID: SCRIPT_UNDEFINED
  bool rightToLeft;
  // When drawnAs is empty, no text without the invisible characters gives the same glyphs, so only
  // the general checks run.
  std::u16string drawnAs;  // a text without the invisible characters that gives the same glyphs; empty: none
};

// Joiners, non-joiners and variation selectors steer shaping and are never
// drawn: no glyph stands for them (a glyph run carries no advances, so a
// stand-in glyph would take its full width), and every character still
// belongs to a cluster.
TEST(ShapeTest, DefaultIgnorableCharactersAreNotDrawn) {
  const InvisibleCase cases[] = {
      {"joiner between Latin letters", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"AB\u200DCD", HB_SCRIPT_LATIN,
       false, u"ABCD"},
      {"joiner through the character map", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"AB\u200DCD",
       HB_SCRIPT_INVALID, false, u"ABCD"},
      {"variation selector after a symbol", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"AB\u2764\uFE0FCD",
       HB_SCRIPT_LATIN, false, u"AB\u2764CD"},
      {"leading joiner", hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", u"\u200DAB", HB_SCRIPT_LATIN, false, u"AB"},
      {"non-joiner in a Persian word", hermetic_fonts::kNotoSansArabic, "NotoSansArabic-Regular.ttf",
       u"\u0645\u06CC\u200C\u0634\u0648\u062F", HB_SCRIPT_ARABIC, true, u""},
      {"joiner after a virama", hermetic_fonts::kNotoSansDevanagari, "NotoSansDevanagari-Regular.ttf",
       u"\u0915\u094D\u200D\u0937\u092E\u093E", HB_SCRIPT_DEVANAGARI, false, u""},
  };
  for (const InvisibleCase& test : cases) {
    CShapingContext context(test.face);
    const SCRIPT_ANALYSIS analysis = Analysis(test.script, test.rightToLeft);
    const Shaped shaped = ShapeText(context.Get(), test.text, analysis);
    ASSERT_EQ(shaped.hr, S_OK) << test.name;
    const WORD space = GlyphOf(test.file, U' ');
    for (WORD glyph : shaped.glyphs) EXPECT_NE(glyph, space) << test.name;
    ASSERT_EQ(shaped.clusters.size(), test.text.size()) << test.name;
    // Every character, invisible ones included, must point to a glyph that exists in the run.
    for (WORD cluster : shaped.clusters) EXPECT_LT(cluster, shaped.glyphs.size()) << test.name;
    if (!test.drawnAs.empty()) {
      // Shaping the same text without the invisible characters must give identical glyphs, which
      // proves they added nothing to the drawing.
      EXPECT_EQ(shaped.glyphs, ShapeText(context.Get(), test.drawnAs, analysis).glyphs) << test.name;
    }
  }
}

// A text of nothing but invisible characters still gives a glyph, so that
// its run is never empty.
TEST(ShapeTest, TextOfInvisibleCharactersOnlyKeepsOneGlyph) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  for (const hb_script_t script : {HB_SCRIPT_LATIN, HB_SCRIPT_INVALID}) {
    const Shaped shaped = ShapeText(context.Get(), u"\u200D\u200C", Analysis(script));
    ASSERT_EQ(shaped.hr, S_OK) << script;
    EXPECT_EQ(shaped.glyphs.size(), 1u) << script;
    // Both invisible characters share the one kept glyph, so each of their clusters is 0.
    EXPECT_EQ(shaped.clusters, (std::vector<WORD>{0, 0})) << script;
  }
}

TEST(ShapeTest, VisualAttributesMarkClusterStartsAndMarks) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const Shaped shaped = ShapeText(context.Get(), u"x\u0301", Analysis(HB_SCRIPT_LATIN));
  ASSERT_EQ(shaped.hr, S_OK);
  ASSERT_EQ(shaped.attributes.size(), 2u);
  // The base x starts its cluster. The acute is marked as a diacritic that takes no width,
  // matching its zero advance in ScriptPlace.
  EXPECT_TRUE(shaped.attributes[0].fClusterStart);
  EXPECT_FALSE(shaped.attributes[0].fDiacritic);
  EXPECT_FALSE(shaped.attributes[1].fClusterStart);
  EXPECT_TRUE(shaped.attributes[1].fDiacritic);
  EXPECT_TRUE(shaped.attributes[1].fZeroWidth);
}

struct MissingScriptCase {
  const char* name;
  std::u16string face;
  std::u16string text;
  hb_script_t script;
  HRESULT expected;
};

TEST(ShapeTest, ComplexScriptTheFontLacksIsReported) {
  // The error is reported only for a complex script whose characters the font has none of. Hebrew
  // with at least one Hebrew glyph, a run of digits only, and Latin (which is not complex) all
  // succeed.
  const MissingScriptCase cases[] = {
      {"Devanagari without Devanagari glyphs", hermetic_fonts::kDejaVuSans, u"\u0915\u093F", HB_SCRIPT_DEVANAGARI,
       USP_E_SCRIPT_NOT_IN_FONT},
      {"Devanagari in a Devanagari font", hermetic_fonts::kNotoSansDevanagari, u"\u0915\u093F", HB_SCRIPT_DEVANAGARI,
       S_OK},
      {"Hebrew with some Hebrew glyphs", hermetic_fonts::kDejaVuSans, u"\u05D0\u0915", HB_SCRIPT_HEBREW, S_OK},
      {"Hebrew run of digits only", hermetic_fonts::kLiberationSans, u"12", HB_SCRIPT_HEBREW, S_OK},
      {"Latin is never reported", hermetic_fonts::kNotoSansHebrew, u"abc", HB_SCRIPT_LATIN, S_OK},
  };
  for (const MissingScriptCase& test : cases) {
    CShapingContext context(test.face);
    EXPECT_EQ(ShapeText(context.Get(), test.text, Analysis(test.script)).hr, test.expected) << test.name;
  }
}

TEST(ShapeTest, TooSmallAGlyphBufferFailsWithoutWriting) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  SCRIPT_CACHE cache = nullptr;
  const std::u16string text = u"abc";
  const SCRIPT_ANALYSIS analysis = Analysis(HB_SCRIPT_LATIN);
  WORD glyphs[3] = {7, 7, 7};
  WORD clusters[3] = {7, 7, 7};
  SCRIPT_VISATTR attributes[3]{};
  int count = -1;
  // "abc" needs three glyphs. With room for two, the call fails and leaves the 7 markers and the
  // -1 count untouched. With room for three it succeeds.
  EXPECT_EQ(ScriptShape(context.Get(), &cache, text.data(), 3, 2, &analysis, glyphs, clusters, attributes, &count),
            E_OUTOFMEMORY);
  EXPECT_EQ(glyphs[0], 7);
  EXPECT_EQ(clusters[0], 7);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(ScriptShape(context.Get(), &cache, text.data(), 3, 3, &analysis, glyphs, clusters, attributes, &count),
            S_OK);
  EXPECT_EQ(count, 3);
  ScriptFreeCache(&cache);
}

TEST(ShapeTest, FilledCacheNeedsNoContextAndEmptyCacheNeedsOneWithAFont) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const std::u16string text = u"a";
  const SCRIPT_ANALYSIS analysis = Analysis(HB_SCRIPT_LATIN);
  WORD glyphs[4];
  WORD clusters[1];
  SCRIPT_VISATTR attributes[4];
  int count = 0;
  SCRIPT_CACHE cache = nullptr;
  // A null DC with an empty cache cannot reach a font, so the call reports E_PENDING. A DC with no
  // font selected gives E_HANDLE, and the cache stays null in both cases.
  EXPECT_EQ(ScriptShape(nullptr, &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count),
            E_PENDING);
  const HDC fontless = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(ScriptShape(fontless, &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count),
            E_HANDLE);
  EXPECT_EQ(cache, nullptr);
  ASSERT_EQ(ScriptShape(context.Get(), &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count),
            S_OK);
  ASSERT_NE(cache, nullptr);
  // Once the cache holds the font, a null DC is enough to shape again.
  EXPECT_EQ(ScriptShape(nullptr, &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count), S_OK);
  EXPECT_EQ(glyphs[0], GlyphOf("DejaVuSans.ttf", U'a'));
  // Freeing sets the cache back to null. Freeing a null cache again succeeds, and only a null
  // pointer to the cache is refused.
  EXPECT_EQ(ScriptFreeCache(&cache), S_OK);
  EXPECT_EQ(cache, nullptr);
  EXPECT_EQ(ScriptFreeCache(&cache), S_OK) << "an empty cache";
  EXPECT_EQ(ScriptFreeCache(nullptr), E_INVALIDARG);
  DeleteDC(fontless);
}

TEST(ShapeTest, InvalidArgumentsAreRefused) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const std::u16string text = u"a";
  SCRIPT_ANALYSIS analysis = Analysis(HB_SCRIPT_LATIN);
  WORD glyphs[4];
  WORD clusters[1];
  SCRIPT_VISATTR attributes[4];
  int count = 0;
  SCRIPT_CACHE cache = nullptr;
  const HDC dc = context.Get();
  // A null cache pointer, null text, null analysis or null count pointer is E_POINTER. A zero
  // length is E_INVALIDARG.
  EXPECT_EQ(ScriptShape(dc, nullptr, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count), E_POINTER);
  EXPECT_EQ(ScriptShape(dc, &cache, nullptr, 1, 4, &analysis, glyphs, clusters, attributes, &count), E_POINTER);
  EXPECT_EQ(ScriptShape(dc, &cache, text.data(), 1, 4, nullptr, glyphs, clusters, attributes, &count), E_POINTER);
  EXPECT_EQ(ScriptShape(dc, &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, nullptr), E_POINTER);
  EXPECT_EQ(ScriptShape(dc, &cache, text.data(), 0, 4, &analysis, glyphs, clusters, attributes, &count),
            E_INVALIDARG);
  // This script number lies outside the script table, so it must be refused rather than used as an
  // index.
  analysis.eScript = 1023;
  EXPECT_EQ(ScriptShape(dc, &cache, text.data(), 1, 4, &analysis, glyphs, clusters, attributes, &count),
            E_INVALIDARG);
  ScriptFreeCache(&cache);
}

TEST(FontPropertiesTest, SpecialGlyphsOfTheFont) {
  struct {
    std::u16string face;
    std::string file;
    bool hasKashida;
  } cases[] = {
      {hermetic_fonts::kDejaVuSans, "DejaVuSans.ttf", true},
      {hermetic_fonts::kLiberationSans, "LiberationSans-Regular.ttf", false},
  };
  for (const auto& test : cases) {
    CShapingContext context(test.face);
    SCRIPT_CACHE cache = nullptr;
    SCRIPT_FONTPROPERTIES properties{};
    properties.cBytes = sizeof(properties);
    ASSERT_EQ(ScriptGetFontProperties(context.Get(), &cache, &properties), S_OK);
    // The default glyph is 0 and the blank glyph is the font's space. The kashida is the font's
    // glyph for U+0640 and must have a positive width. A font without that character reports
    // 0xFFFF.
    EXPECT_EQ(properties.wgDefault, 0);
    EXPECT_EQ(properties.wgBlank, GlyphOf(test.file, U' '));
    if (test.hasKashida) {
      EXPECT_EQ(properties.wgKashida, GlyphOf(test.file, U'\u0640'));
      EXPECT_GT(properties.iKashidaWidth, 0);
    } else {
      EXPECT_EQ(properties.wgKashida, 0xFFFF);
    }
    // A cBytes value other than the structure's size is refused, so callers must fill it in before
    // the call.
    properties.cBytes = 12;
    EXPECT_EQ(ScriptGetFontProperties(context.Get(), &cache, &properties), E_INVALIDARG);
    ScriptFreeCache(&cache);
  }
}

}  // namespace
