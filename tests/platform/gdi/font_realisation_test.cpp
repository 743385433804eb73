// CreateFontIndirectW: which installed face a request realises.

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// In fsSelection, bit 0 is italic, bit 5 bold and bit 6 regular, so 0x01 | 0x20 | 0x40 = 0x61. A
// bold italic face shows as 0x21.
constexpr UINT kStyleBits = 0x61;  // italic, bold, regular of fsSelection

struct RealisationCase {
  const char* name;
  std::u16string face;
  LONG weight;
  bool italic;
  std::u16string realisedFace;
  UINT style;  // fsSelection & kStyleBits
};

TEST(FontRealisationTest, RequestRealisesTheNearestInstalledFace) {
  // Weight 650 lies 50 from FW_BOLD (700) and 250 from FW_NORMAL (400), so the bold face is
  // chosen. An absent face or an empty name falls back to DejaVu Sans but keeps the requested
  // weight. A family that lacks the asked style realises the style it has.
  const RealisationCase cases[] = {
      {"regular", u"Liberation Sans", FW_NORMAL, false, u"Liberation Sans", 0x40},
      {"bold", u"Liberation Sans", FW_BOLD, false, u"Liberation Sans", 0x20},
      {"italic", u"Liberation Sans", FW_NORMAL, true, u"Liberation Sans", 0x01},
      {"bold italic", u"Liberation Sans", FW_BOLD, true, u"Liberation Sans", 0x21},
      {"weight left to the font", u"Liberation Sans", 0, false, u"Liberation Sans", 0x40},
      {"semibold is nearer bold", u"Liberation Sans", 650, false, u"Liberation Sans", 0x20},
      {"name in another case", u"LIBERATION sans", FW_NORMAL, false, u"Liberation Sans", 0x40},
      {"face not installed", u"No Such Face", FW_NORMAL, false, u"DejaVu Sans", 0x40},
      {"face not installed, bold", u"No Such Face", FW_BOLD, false, u"DejaVu Sans", 0x20},
      {"no face at all", u"", FW_NORMAL, false, u"DejaVu Sans", 0x40},
      {"bold of a family without bold", u"XPSWM Regular Only", FW_BOLD, false, u"XPSWM Regular Only", 0x40},
      {"regular of a family with bold only", u"XPSWM Bold Only", FW_NORMAL, false, u"XPSWM Bold Only", 0x20},
      {"second member of a collection", u"XPSWM Collection B", FW_NORMAL, false, u"XPSWM Collection B", 0x40},
  };
  CTestDisplay display;
  for (const RealisationCase& test : cases) {
    const RealisedFace face = Realise(display.Get(), FontRequest(test.face, test.weight, test.italic));
    EXPECT_EQ(face.faceName, test.realisedFace) << test.name;
    EXPECT_EQ(face.fsSelection & kStyleBits, test.style) << test.name;
  }
}

struct SizeCase {
  const char* name;
  LONG lfHeight;
  LONG emPixels;
};

// The em height is tmHeight less tmInternalLeading.
TEST(FontRealisationTest, HeightGivesTheEmOrTheCell) {
  // A positive height is the cell and is scaled by em over cell: 19 * 2048 / 2384 is about 16.3,
  // giving an em of 16 pixels. A negative height is the em itself.
  const SizeCase cases[] = {
      {"negative: em height", -20, 20},
      {"zero: the default size", 0, 16},
      {"positive: cell height", 19, 16},  // DejaVu Sans: cell 2384 units, em 2048
  };
  CTestDisplay display;
  for (const SizeCase& test : cases) {
    LOGFONTW request = FontRequest(hermetic_fonts::kDejaVuSans);
    request.lfHeight = test.lfHeight;
    const HFONT font = CreateFontIndirectW(&request);
    ASSERT_NE(font, nullptr) << test.name;
    // Selected so that the outline metrics below describe this font at this height.
    SelectObject(display.Get(), font);
    OUTLINETEXTMETRICW metrics{};
    ASSERT_NE(GetOutlineTextMetricsW(display.Get(), sizeof(metrics), &metrics), 0u) << test.name;
    EXPECT_EQ(metrics.otmTextMetrics.tmHeight - metrics.otmTextMetrics.tmInternalLeading, test.emPixels) << test.name;
    DeleteObject(font);
  }
}

TEST(FontRealisationTest, MalformedRequestsAreRefused) {
  LOGFONTW unterminated = FontRequest(u"");
  for (WCHAR& unit : unterminated.lfFaceName) unit = u'A';
  LOGFONTW tooLarge = FontRequest(hermetic_fonts::kDejaVuSans);
  tooLarge.lfHeight = -70000;
  // A null request, a face name with no terminator and a height of 70000 pixels must each give no
  // font and the same error.
  const std::vector<const LOGFONTW*> requests = {nullptr, &unterminated, &tooLarge};
  for (const LOGFONTW* request : requests) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFontIndirectW(request), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(FontRealisationTest, LongestNameFitsTheField) {
  // 31 characters and the terminator fill the field; the face is not
  // installed, so it is substituted.
  const std::u16string longest(LF_FACESIZE - 1, u'Z');
  CTestDisplay display;
  // Unlike the unterminated name above, a name that leaves room for its terminator is accepted and
  // then substituted.
  EXPECT_EQ(Realise(display.Get(), FontRequest(longest)).faceName, hermetic_fonts::kDejaVuSans);
}

}  // namespace
