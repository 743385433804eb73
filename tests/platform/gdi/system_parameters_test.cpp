// SystemParametersInfoW: the icon-title font and its setting.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/support/scoped_environment.h"

namespace {

// Environment variable the icon-title font query reads for its face name; each case sets it, or
// unsets it when the case's setting is null.
constexpr char kSetting[] = "XPSWM_ICON_TITLE_FONT";

struct IconTitleCase {
  const char* name;
  const char* setting;  // null: unset
  std::u16string face;
};

TEST(SystemParametersTest, IconTitleFontIsTheDefaultFaceUnlessSet) {
  // LF_FACESIZE - 1 characters, the most lfFaceName holds with its terminating null, so this name
  // must come back whole.
  const std::string longest(LF_FACESIZE - 1, 'Z');
  const IconTitleCase cases[] = {
      {"unset: the sans-serif face", nullptr, hermetic_fonts::kDejaVuSans},
      {"empty: as unset", "", hermetic_fonts::kDejaVuSans},
      {"an installed face", "Liberation Sans", hermetic_fonts::kLiberationSans},
      {"any name, as given", "Segoe UI", u"Segoe UI"},
      {"UTF-8 text", "Caf\xC3\xA9", u"Caf\u00E9"},
      {"31 characters", longest.c_str(), std::u16string(longest.begin(), longest.end())},
  };
  for (const IconTitleCase& test : cases) {
    CScopedEnvironment setting(kSetting, test.setting);
    LOGFONTW font{};
    // Every case expects the same height, weight, italic and character set; only the face depends
    // on the setting.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(font), &font, 0)) << test.name;
    EXPECT_EQ(std::u16string(font.lfFaceName), test.face) << test.name;
    EXPECT_EQ(font.lfHeight, -12) << test.name;
    EXPECT_EQ(font.lfWeight, FW_NORMAL) << test.name;
    EXPECT_EQ(font.lfItalic, 0) << test.name;
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET) << test.name;
  }
}

TEST(SystemParametersTest, UnreadableRequestsFailAndLeaveTheStructure) {
  // LF_FACESIZE characters leave no room for the terminator, so the query must fail rather than
  // cut the name.
  const std::string tooLong(LF_FACESIZE, 'Z');
  struct Call {
    const char* name;
    UINT action;
    UINT size;
    bool structure;
    const char* setting;
  };
  const Call calls[] = {
      {"another action", 0x0029 /* SPI_GETNONCLIENTMETRICS */, sizeof(LOGFONTW), true, nullptr},
      {"wrong size", SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW) - 1, true, nullptr},
      {"no structure", SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), false, nullptr},
      {"setting of 32 characters", SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), true, tooLong.c_str()},
  };
  for (const Call& call : calls) {
    CScopedEnvironment setting(kSetting, call.setting);
    LOGFONTW font{};
    // A sentinel height shows the call left the structure untouched when it failed.
    font.lfHeight = 77;
    SetLastError(ERROR_SUCCESS);
    // A false structure flag passes a null pointer, with the size still that of a LOGFONTW.
    EXPECT_FALSE(SystemParametersInfoW(call.action, call.size, call.structure ? &font : nullptr, 0)) << call.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << call.name;
    EXPECT_EQ(font.lfHeight, 77) << call.name;
  }
}

}  // namespace
