// ScriptPlace: advances and offsets of a shaped run, and its ABC widths,
// against FreeType's metrics of the same glyphs.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/uniscribe/usp.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/uniscribe/shaping_test_support.h"

namespace {

// Tests ScriptPlace on runs from ScriptShape, comparing the results with FreeType's unhinted
// metrics at 16 pixels to the em. ShapeAndPlace shapes a text and places the glyphs through one
// SCRIPT_CACHE, then frees the cache. Placement is expected to keep the kerning and mark offsets
// that shaping produced. Glyphs that did not come from the last shaping get their own advances.
// Each face and size keeps separate advances even when settings are revisited.
constexpr int kPixelsPerEm = 16;

struct GlyphMetrics {
  int advance;
  int leftBearing;
};

// The glyph's unhinted metrics in pixels at 16 to the em.
GlyphMetrics MetricsOf(const std::string& file, WORD glyph) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, hermetic_fonts::FontFile(file).c_str(), 0, &face), 0);
  EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
  // The glyph is loaded in font units, so each metric is scaled by 16 / units_per_EM and rounded
  // to the nearest pixel. For example, an advance of 1229 in a 2048-unit em becomes 9.6, which
  // rounds to 10.
  const double scale = static_cast<double>(kPixelsPerEm) / face->units_per_EM;
  const GlyphMetrics metrics{static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * scale)),
                             static_cast<int>(std::lround(face->glyph->metrics.horiBearingX * scale))};
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return metrics;
}

struct Placed {
  std::vector<WORD> glyphs;
  std::vector<int> advances;
  std::vector<GOFFSET> offsets;
  ABC abc{};
};

// Shapes text and places what came out, through one cache.
Placed ShapeAndPlace(HDC dc, const std::u16string& text, hb_script_t script) {
  SCRIPT_CACHE cache = nullptr;
  const SCRIPT_ANALYSIS analysis = Analysis(script);
  // Shaping can yield more glyphs than characters, so the buffer allows twice the text length plus
  // four.
  std::vector<WORD> glyphs(text.size() * 2 + 4);
  std::vector<WORD> clusters(text.size());
  std::vector<SCRIPT_VISATTR> attributes(glyphs.size());
  int count = 0;
  EXPECT_EQ(ScriptShape(dc, &cache, text.data(), static_cast<int>(text.size()), static_cast<int>(glyphs.size()),
                        &analysis, glyphs.data(), clusters.data(), attributes.data(), &count),
            S_OK);
  Placed placed;
  placed.glyphs.assign(glyphs.begin(), glyphs.begin() + count);
  placed.advances.resize(static_cast<std::size_t>(count));
  placed.offsets.resize(static_cast<std::size_t>(count));
  // The same cache goes to ScriptPlace, so placement can use the positions from the shaping just
  // done. Only the first count glyphs are placed.
  EXPECT_EQ(ScriptPlace(dc, &cache, glyphs.data(), count, attributes.data(), &analysis, placed.advances.data(),
                        placed.offsets.data(), &placed.abc),
            S_OK);
  ScriptFreeCache(&cache);
  return placed;
}

TEST(PlaceTest, AdvancesAreTheGlyphsOwnWithoutContext) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const Placed placed = ShapeAndPlace(context.Get(), u"Hm", HB_SCRIPT_LATIN);
  ASSERT_EQ(placed.glyphs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(placed.advances[i], MetricsOf("DejaVuSans.ttf", placed.glyphs[i]).advance) << i;
    EXPECT_EQ(placed.offsets[i].du, 0);
    EXPECT_EQ(placed.offsets[i].dv, 0);
  }
  // A is the first glyph's left bearing; A + B + C the total advance.
  EXPECT_EQ(placed.abc.abcA, MetricsOf("DejaVuSans.ttf", placed.glyphs[0]).leftBearing);
  // abcB is unsigned, so it is cast to int before the sum, which can include a negative A or C.
  EXPECT_EQ(placed.abc.abcA + static_cast<int>(placed.abc.abcB) + placed.abc.abcC,
            placed.advances[0] + placed.advances[1]);
}

TEST(PlaceTest, ShapedRunKeepsKerningAndMarkPositions) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const Placed kerned = ShapeAndPlace(context.Get(), u"AV", HB_SCRIPT_LATIN);
  ASSERT_EQ(kerned.glyphs.size(), 2u);
  // A kerning pair must pull V closer, so A's placed advance has to be below its own advance.
  EXPECT_LT(kerned.advances[0], MetricsOf("DejaVuSans.ttf", kerned.glyphs[0]).advance) << "A V is not kerned";

  const Placed marked = ShapeAndPlace(context.Get(), u"x\u0301", HB_SCRIPT_LATIN);
  ASSERT_EQ(marked.glyphs.size(), 2u);
  // The combining acute must take no width of its own, and it must be moved horizontally so that
  // it sits over the x.
  EXPECT_EQ(marked.advances[1], 0);
  EXPECT_NE(marked.offsets[1].du, 0) << "the acute is not placed over the x";
}

TEST(PlaceTest, GlyphsNotFromTheLastShapingGetTheirOwnAdvances) {
  CShapingContext context(hermetic_fonts::kDejaVuSans);
  const WORD glyphs[] = {GlyphOf("DejaVuSans.ttf", U'A'), GlyphOf("DejaVuSans.ttf", U'V')};
  SCRIPT_VISATTR attributes[2]{};
  const SCRIPT_ANALYSIS analysis = Analysis(HB_SCRIPT_LATIN);
  int advances[2] = {};
  // The offsets start at 9 so the test can see that placement writes zero for glyphs with no
  // shaping context.
  GOFFSET offsets[2] = {{9, 9}, {9, 9}};
  SCRIPT_CACHE cache = nullptr;
  ASSERT_EQ(ScriptPlace(context.Get(), &cache, glyphs, 2, attributes, &analysis, advances, offsets, nullptr), S_OK);
  EXPECT_EQ(advances[0], MetricsOf("DejaVuSans.ttf", glyphs[0]).advance);
  EXPECT_EQ(offsets[0].du, 0);
  // Marking the second glyph as zero width must make its advance zero, even though V has a real
  // advance in the font.
  attributes[1].fZeroWidth = 1;
  ASSERT_EQ(ScriptPlace(context.Get(), &cache, glyphs, 2, attributes, &analysis, advances, offsets, nullptr), S_OK);
  EXPECT_EQ(advances[1], 0);
  // A glyph count of zero is an invalid argument and a missing advance array is a bad pointer,
  // while a null ABC is accepted.
  EXPECT_EQ(ScriptPlace(context.Get(), &cache, glyphs, 0, attributes, &analysis, advances, offsets, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(ScriptPlace(context.Get(), &cache, glyphs, 2, attributes, &analysis, nullptr, offsets, nullptr),
            E_POINTER);
  ScriptFreeCache(&cache);
}

// Shaping fonts are shared by face and size: placing at one size, then at
// another, then in another face, and at the first again gives each its own
// advances.
TEST(PlaceTest, EachFaceAndSizeKeepsItsOwnAdvances) {
  struct Setting {
    const char16_t* face;
    LONG pixels;
  };
  const Setting settings[] = {{hermetic_fonts::kDejaVuSans, 16},
                              {hermetic_fonts::kDejaVuSans, 32},
                              {hermetic_fonts::kLiberationSans, 16},
                              {hermetic_fonts::kDejaVuSans, 16},
                              {hermetic_fonts::kDejaVuSans, 32}};
  std::vector<Placed> placed;
  for (const Setting& setting : settings) {
    const HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    LOGFONTW request{};
    // A negative height asks GDI for that many pixels of character height, so 16 matches the em
    // size used by MetricsOf.
    request.lfHeight = -setting.pixels;
    request.lfWeight = FW_NORMAL;
    // Copying at most LF_FACESIZE - 1 characters leaves the zero that request's initialisation put
    // at the end as the terminator.
    std::u16string(setting.face).copy(request.lfFaceName, LF_FACESIZE - 1);
    const HFONT font = CreateFontIndirectW(&request);
    ASSERT_NE(font, nullptr);
    SelectObject(dc, font);
    placed.push_back(ShapeAndPlace(dc, u"Hm", HB_SCRIPT_LATIN));
    // The DC is deleted first so the font is no longer selected into it when the font itself is
    // deleted.
    DeleteDC(dc);
    DeleteObject(font);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(placed[0].advances[i], MetricsOf("DejaVuSans.ttf", placed[0].glyphs[i]).advance) << i;
    // At 32 pixels each advance must be about double its 16-pixel value, with one pixel allowed
    // for rounding.
    EXPECT_NEAR(placed[1].advances[i], 2 * placed[0].advances[i], 1) << i;
  }
  EXPECT_NE(placed[2].advances, placed[0].advances);
  // Returning to an earlier face and size must give exactly the earlier advances, which shows the
  // kept fonts are told apart by both face and size.
  EXPECT_EQ(placed[3].advances, placed[0].advances);
  EXPECT_EQ(placed[4].advances, placed[1].advances);
}

}  // namespace
