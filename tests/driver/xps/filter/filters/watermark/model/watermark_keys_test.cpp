// The keys under which pages share the watermark's parts: exact texts, and a
// dictionary key that changes with everything the drawing depends on.

#include "driver/xps/filter/filters/watermark/watermark_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/xps/filter/common/xd_exception.h"

namespace {

std::u16string Text(CWideBuffer buffer) { return buffer.Get() ? buffer.Get() : u""; }

// A watermark in density mode on A4 at 600 dpi, with distinct values where
// the key would show a mix-up.
struct KeyParams {
  LONG resolution = 0;
  WatermarkParams params;

  KeyParams() {
    ThrowIfFailed(InitWatermarkParams(&params, &resolution));
    WatermarkSettings& s = params.settings;
    ThrowIfFailed(s.text.AssignCopy(u"Draft_1"));
    ThrowIfFailed(s.fontName.AssignCopy(u"Liberation Sans"));
    s.fontSize = 48;
    s.density = 50;
    s.colorMode = 1;
    s.positionX = 10;
    s.positionY = -20;
    s.transparency = 30;
    s.angle = 45;
    s.frame = 1;
    s.repeat = 0;
    s.fontStyle = 2;
    params.paperSettings.paper.marginDotY = 120;
  }
};

TEST(WatermarkKeysTest, WriteEveryValueInItsPlace) {
  const struct {
    const char* name;
    LONG orientation;
    LONG resolution;
    const char16_t* key;
  } cases[] = {
      // The left margin in the page's orientation is the 15th value, the top
      // margin the 19th.
      {"portrait", 1, 0, u"1_Draft_1_48_50_10_-20_30_45_#808080_1_0_2_4960_7015_100_1_4760_6815_120_0"},
      {"landscape", 0, 0, u"1_Draft_1_48_50_10_-20_30_45_#808080_1_0_2_4960_7015_120_0_4760_6815_100_0"},
      {"1200 dpi", 1, 1, u"1_Draft_1_48_50_10_-20_30_45_#808080_1_0_2_4960_7015_100_1_4760_6815_120_1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyParams key;
    key.params.orientation = c.orientation;
    key.resolution = c.resolution;
    EXPECT_EQ(Text(MakeWatermarkKey(key.params)), c.key);
    EXPECT_EQ(Text(MakeDictionaryKey(key.params, u"Liberation Sans", FontStyle::Bold)),
              std::u16string(c.key) + u"_Liberation Sans_1");
  }
}

TEST(WatermarkKeysTest, TakeTheColourTextInColourMode) {
  KeyParams key;
  key.params.settings.colorMode = 0;
  ASSERT_EQ(key.params.settings.color.AssignCopy(u"#FF0080"), S_OK);
  EXPECT_EQ(Text(MakeWatermarkKey(key.params)),
            u"1_Draft_1_48_50_10_-20_30_45_#FF0080_1_0_2_4960_7015_100_1_4760_6815_120_0");
}

// Two pages whose drawings differ must not share a dictionary part: every
// value the layout reads enters the key, and only those that do not change
// the drawing stay out.
TEST(WatermarkKeysTest, ChangeWithEverythingTheDrawingDependsOn) {
  const std::u16string base = Text(MakeDictionaryKey(KeyParams().params, u"Face", FontStyle::Regular));
  using Change = std::function<void(KeyParams&)>;
  const struct {
    const char* name;
    Change change;
    bool keyChanges;
  } cases[] = {
      {"text", [](KeyParams& k) { ASSERT_EQ(k.params.settings.text.AssignCopy(u"Draft"), S_OK); }, true},
      {"size", [](KeyParams& k) { k.params.settings.fontSize = 47; }, true},
      {"density", [](KeyParams& k) { k.params.settings.density = 51; }, true},
      {"position x", [](KeyParams& k) { k.params.settings.positionX = 11; }, true},
      {"position y", [](KeyParams& k) { k.params.settings.positionY = -21; }, true},
      {"transparency", [](KeyParams& k) { k.params.settings.transparency = 31; }, true},
      {"angle", [](KeyParams& k) { k.params.settings.angle = 44; }, true},
      {"colour mode", [](KeyParams& k) { k.params.settings.colorMode = 0; }, true},
      {"frame", [](KeyParams& k) { k.params.settings.frame = 2; }, true},
      {"repeat", [](KeyParams& k) { k.params.settings.repeat = 1; }, true},
      {"style", [](KeyParams& k) { k.params.settings.fontStyle = 3; }, true},
      {"paper width", [](KeyParams& k) { k.params.paperSettings.paper.widthDot = 4961; }, true},
      {"paper height", [](KeyParams& k) { k.params.paperSettings.paper.heightDot = 7016; }, true},
      {"printable width", [](KeyParams& k) { k.params.paperSettings.paper.printableWidthDot = 4700; }, true},
      {"printable height", [](KeyParams& k) { k.params.paperSettings.paper.printableHeightDot = 6800; }, true},
      {"left margin", [](KeyParams& k) { k.params.paperSettings.paper.marginDotX = 99; }, true},
      {"top margin", [](KeyParams& k) { k.params.paperSettings.paper.marginDotY = 99; }, true},
      {"orientation", [](KeyParams& k) { k.params.orientation = 0; }, true},
      {"resolution", [](KeyParams& k) { k.resolution = 1; }, true},
      {"font name (the face used enters instead)",
       [](KeyParams& k) { ASSERT_EQ(k.params.settings.fontName.AssignCopy(u"Arial"), S_OK); }, false},
      {"first page only", [](KeyParams& k) { k.params.settings.firstPageOnly = 1; }, false},
      {"colour text in density mode",
       [](KeyParams& k) { ASSERT_EQ(k.params.settings.color.AssignCopy(u"#123456"), S_OK); }, false},
      {"output paper", [](KeyParams& k) { k.params.paperSettings.outputPaper.widthDot = 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyParams key;
    c.change(key);
    EXPECT_EQ(Text(MakeDictionaryKey(key.params, u"Face", FontStyle::Regular)) != base, c.keyChanges);
  }
  KeyParams key;
  EXPECT_NE(Text(MakeDictionaryKey(key.params, u"Other Face", FontStyle::Regular)), base);
  EXPECT_NE(Text(MakeDictionaryKey(key.params, u"Face", FontStyle::Italic)), base);
}

// Pages of the two XPS flavours never share a dictionary; the original
// flavour keeps the key the filter has always written.
TEST(WatermarkKeysTest, SetOpenXpsDictionariesApart) {
  const WatermarkParams& params = KeyParams().params;
  const std::u16string original = Text(MakeDictionaryKey(params, u"Face", FontStyle::Regular));
  EXPECT_EQ(Text(MakeDictionaryKey(params, u"Face", FontStyle::Regular, XpsMarkupNamespaces())), original);
  EXPECT_EQ(Text(MakeDictionaryKey(params, u"Face", FontStyle::Regular,
                                   MarkupNamespacesOfPage(u"http://schemas.openxps.org/oxps/v1.0"))),
            original + u"_http://schemas.openxps.org/oxps/v1.0");
}

}  // namespace
