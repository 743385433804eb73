/*
 * Supports Uniscribe shaping tests with a display context holding a named face, a FreeType lookup
 * of a font file's own glyph for a code point to check shaped glyphs against, a SCRIPT_ANALYSIS
 * built from a HarfBuzz script and direction, and one ScriptShape call.
 */
#include "tests/platform/uniscribe/shaping_test_support.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "platform/uniscribe/script_table.h"
#include "tests/fonts/hermetic_fonts.h"

CShapingContext::CShapingContext(const std::u16string& face)
    : dc_(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)), font_(nullptr) {
  LOGFONTW request{};
  request.lfHeight = -16;
  request.lfWeight = FW_NORMAL;
  // At most LF_FACESIZE - 1 units are copied, so the zeroed last unit stays a terminator and a
  // longer face name is cut.
  face.copy(request.lfFaceName, LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&request);
  EXPECT_NE(font_, nullptr);
  SelectObject(dc_, font_);
}

CShapingContext::~CShapingContext() {
  // The DC is deleted first, which releases the font selected into it before the font itself is
  // deleted.
  DeleteDC(dc_);
  DeleteObject(font_);
}

WORD GlyphOf(const std::string& fontFile, char32_t codePoint) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, hermetic_fonts::FontFile(fontFile).c_str(), 0, &face), 0) << fontFile;
  // A face that failed to open stays null, and the result is then 0, the same as a missing
  // character.
  const auto glyph = static_cast<WORD>(face ? FT_Get_Char_Index(face, codePoint) : 0);
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return glyph;
}

SCRIPT_ANALYSIS Analysis(hb_script_t script, bool rightToLeft) {
  SCRIPT_ANALYSIS analysis{};
  // The mask keeps the script number within the ten bits of eScript.
  analysis.eScript = script == HB_SCRIPT_INVALID ? SCRIPT_UNDEFINED : ScriptNumber(script) & 0x3FF;
  analysis.fRTL = rightToLeft ? 1 : 0;
  analysis.fLayoutRTL = analysis.fRTL;
  analysis.s.uBidiLevel = rightToLeft ? 1 : 0;
  return analysis;
}

Shaped ShapeText(HDC dc, const std::u16string& text, const SCRIPT_ANALYSIS& analysis, int maxGlyphs) {
  Shaped shaped;
  SCRIPT_CACHE cache = nullptr;
  std::vector<WORD> glyphs(static_cast<std::size_t>(maxGlyphs) + 1);
  std::vector<SCRIPT_VISATTR> attributes(glyphs.size());
  std::vector<WORD> clusters(text.size());
  int count = 0;
  shaped.hr = ScriptShape(dc, &cache, text.data(), static_cast<int>(text.size()), maxGlyphs, &analysis,
                          glyphs.data(), clusters.data(), attributes.data(), &count);
  ScriptFreeCache(&cache);
  if (SUCCEEDED(shaped.hr)) {
    // Only the first count glyphs and attributes are kept, and clusters has one entry per UTF-16
    // unit of text. On failure all three vectors stay empty and only hr is set.
    shaped.glyphs.assign(glyphs.begin(), glyphs.begin() + count);
    shaped.attributes.assign(attributes.begin(), attributes.begin() + count);
    shaped.clusters = clusters;
  }
  return shaped;
}
