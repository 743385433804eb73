// CGdiFontContext: fonts made by face, style and point size on a display
// context of its own, and their release.

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/fonts/gdi_font_context.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"

namespace {

struct Realised {
  // Only the three fsSelection bits named here are kept, so other bits in the realised font cannot
  // disturb the comparison.
  UINT style = 0;  // fsSelection: italic 0x01, bold 0x20, regular 0x40
  LONG emPixels = 0;
};

// What the context's selected font is; a failed test when it has none.
Realised Selected(const CGdiFontContext& context) {
  // GetOutlineTextMetricsW returns 0 when no outline font is selected. That fails the test but
  // still returns zeroed metrics.
  OUTLINETEXTMETRICW metrics{};
  EXPECT_NE(GetOutlineTextMetricsW(context.GetDeviceContext(), sizeof(metrics), &metrics), 0u);
  // The mask 0x61 is 0x01 | 0x20 | 0x40. The em size in pixels is the cell height minus its
  // internal leading.
  return Realised{metrics.otmfsSelection & 0x61,
                  metrics.otmTextMetrics.tmHeight - metrics.otmTextMetrics.tmInternalLeading};
}

struct StyleCase {
  const char* name;
  // A pointer, so that null can test the call where no style is given. Null is expected to give
  // regular, 0x40.
  const FontStyle* style;
  UINT realised;
};

TEST(GdiFontContextTest, StyleGivesWeightAndItalic) {
  const FontStyle regular = FontStyle::Regular;
  const FontStyle bold = FontStyle::Bold;
  const FontStyle italic = FontStyle::Italic;
  const FontStyle boldItalic = FontStyle::BoldItalic;
  const auto outOfRange = static_cast<FontStyle>(7);
  // Bold italic is expected as 0x21, the bold and italic bits together. The cast value 7 gives
  // upright regular, 0x40.
  const StyleCase cases[] = {
      {"no style: regular", nullptr, 0x40}, {"regular", &regular, 0x40},         {"bold", &bold, 0x20},
      {"italic", &italic, 0x01},            {"bold italic", &boldItalic, 0x21}, {"code 7: upright 400", &outOfRange, 0x40},
  };
  // One context serves every case. Each CreateFont replaces the font the previous case selected.
  CGdiFontContext context;
  for (const StyleCase& test : cases) {
    ASSERT_EQ(context.CreateFont(hermetic_fonts::kLiberationSans, test.style, 12), S_OK) << test.name;
    EXPECT_EQ(Selected(context).style, test.realised) << test.name;
  }
  // The overloads taking a style by value and taking no style agree with the pointer form:
  // BoldItalic gives 0x21 and no style gives 0x40.
  ASSERT_EQ(context.CreateFont(hermetic_fonts::kLiberationSans, FontStyle::BoldItalic, 12), S_OK);
  EXPECT_EQ(Selected(context).style, 0x21u);
  ASSERT_EQ(context.CreateFont(hermetic_fonts::kLiberationSans, 12), S_OK);
  EXPECT_EQ(Selected(context).style, 0x40u);
}

TEST(GdiFontContextTest, PointSizeBecomesPixelsAtTheDisplayResolution) {
  CGdiFontContext context;
  const struct {
    int points;
    LONG pixels;
  } cases[] = {{12, 16}, {24, 32}, {9, 12}, {10, 13}};
  for (const auto& test : cases) {
    ASSERT_EQ(context.CreateFont(hermetic_fonts::kDejaVuSans, test.points), S_OK);
    EXPECT_EQ(Selected(context).emPixels, test.pixels) << test.points << " points";
  }
}

TEST(GdiFontContextTest, FaceOfThirtyTwoCharactersIsRefusedAndChangesNothing) {
  CGdiFontContext context;
  ASSERT_EQ(context.CreateFont(hermetic_fonts::kLiberationSans, FontStyle::Bold, 12), S_OK);
  const HFONT font = context.GetCurrentFont();
  const std::u16string tooLong(LF_FACESIZE, u'A');
  EXPECT_EQ(context.CreateFont(tooLong.c_str(), 12), E_INVALIDARG);
  EXPECT_EQ(context.CreateFont(nullptr, FontStyle::Regular, 12), E_INVALIDARG);
  // Both refusals leave the bold font as the current handle and as the one selected into the
  // context.
  EXPECT_EQ(context.GetCurrentFont(), font);
  EXPECT_EQ(Selected(context).style, 0x20u) << "the bold font is no longer selected";
  // LF_FACESIZE − 1 characters still fit with the terminator, so this length is accepted.
  const std::u16string longest(LF_FACESIZE - 1, u'A');
  EXPECT_EQ(context.CreateFont(longest.c_str(), 12), S_OK);
}

TEST(GdiFontContextTest, FontsAreReleasedAndDeleted) {
  HDC dc = nullptr;
  HFONT last = nullptr;
  {
    CGdiFontContext context;
    dc = context.GetDeviceContext();
    ASSERT_EQ(context.CreateFont(hermetic_fonts::kDejaVuSans, 12), S_OK);
    const HFONT first = context.GetCurrentFont();
    ASSERT_EQ(context.CreateFont(hermetic_fonts::kLiberationSans, 12), S_OK);
    EXPECT_NE(context.GetCurrentFont(), first);
    // DeleteObject failing on the old handle shows the context already deleted it when the new
    // font replaced it.
    EXPECT_FALSE(DeleteObject(first)) << "the replaced font was not deleted";

    context.ReleaseFont();
    EXPECT_EQ(context.GetCurrentFont(), nullptr);
    // With a null buffer the call would report the size the metrics need. A 0 shows no outline
    // font is selected after release.
    EXPECT_EQ(GetOutlineTextMetricsW(dc, 0, nullptr), 0u) << "a released font is still selected";
    // A second release with no font held must be harmless, and the context stays usable
    // afterwards.
    context.ReleaseFont();  // nothing left to release
    ASSERT_EQ(context.CreateFont(hermetic_fonts::kDejaVuSans, 12), S_OK);
    last = context.GetCurrentFont();
  }
  // After the context is destroyed, both its last font and its display context are gone. Each
  // check expects a failure from an already deleted object.
  EXPECT_FALSE(DeleteObject(last)) << "the destructor left the font";
  // The last error is cleared first, so GetDeviceCaps's 0 is judged on its own.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0) << "the destructor left the context";
}

}  // namespace
