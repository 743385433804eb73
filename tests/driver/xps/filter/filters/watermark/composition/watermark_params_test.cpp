// WatermarkParams: the starting values the ticket readers run on, and the
// deep copy a watermark keeps.

#include <gtest/gtest.h>

#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"

namespace {

using comptest::Utf8;

// Reads a CSysString's text as UTF-8 so expectations can be plain string literals.
std::string TextOf(const CSysString& text) { return Utf8(text.Text()); }

// The fields set before the call (frame 2, widthDot 1, usePaperSize 1, orientation 0) show that
// InitWatermarkParams overwrites them. Both paper blocks get the same dot figures, and the
// resolution is kept as the given address rather than its value.
TEST(WatermarkParamsTest, InitGivesTheReadersStartingValues) {
  LONG resolution = 1;
  WatermarkParams params;
  params.settings.frame = 2;
  params.paperSettings.paper.widthDot = 1;
  params.paperSettings.usePaperSize = 1;
  params.orientation = 0;
  ASSERT_EQ(S_OK, InitWatermarkParams(&params, &resolution));

  const WatermarkSettings& s = params.settings;
  EXPECT_EQ(1, s.enabled);
  EXPECT_EQ(12, s.fontSize);
  EXPECT_EQ(100, s.density);
  EXPECT_EQ(0, s.frame);
  EXPECT_EQ("Undefined", TextOf(s.text));
  EXPECT_EQ("Arial", TextOf(s.fontName));
  EXPECT_EQ("#FFFFFF", TextOf(s.color));
  for (const PaperSize* paper : {&params.paperSettings.paper, &params.paperSettings.outputPaper}) {
    EXPECT_EQ(4960, paper->widthDot);
    EXPECT_EQ(7015, paper->heightDot);
    EXPECT_EQ(4760, paper->printableWidthDot);
    EXPECT_EQ(6815, paper->printableHeightDot);
    EXPECT_EQ(100, paper->marginDotX);
    EXPECT_EQ(100, paper->marginDotY);
  }
  EXPECT_EQ(0, params.paperSettings.usePaperSize);
  EXPECT_EQ(1, params.orientation);
  EXPECT_EQ(&resolution, params.resolution);
  EXPECT_EQ(E_POINTER, InitWatermarkParams(nullptr, &resolution));
}

// Strings are duplicated into new buffers, as the differing Get() pointers show, while the
// resolution pointer is shared and the other fields are copied by value.
TEST(WatermarkParamsTest, CopyDuplicatesStringsAndSharesTheResolution) {
  LONG resolution = 0;
  WatermarkParams from;
  ASSERT_EQ(S_OK, InitWatermarkParams(&from, &resolution));
  ASSERT_EQ(S_OK, from.settings.text.AssignCopy(u"DRAFT"));
  from.settings.angle = -30;
  from.settings.repeat = 1;
  ASSERT_EQ(S_OK, from.paperSettings.paper.optionName.AssignCopy(u"A3"));
  from.paperSettings.paper.widthDot = 7015;
  from.paperSettings.outputPaper.marginDotY = 42;
  from.paperSettings.paperSizeTwice = 1;
  from.orientation = 0;

  WatermarkParams to;
  ASSERT_EQ(S_OK, CopyWatermarkParams(from, &to));
  EXPECT_EQ("DRAFT", TextOf(to.settings.text));
  EXPECT_NE(from.settings.text.Get(), to.settings.text.Get());
  EXPECT_EQ(-30, to.settings.angle);
  EXPECT_EQ(1, to.settings.repeat);
  EXPECT_EQ("A3", TextOf(to.paperSettings.paper.optionName));
  EXPECT_NE(from.paperSettings.paper.optionName.Get(), to.paperSettings.paper.optionName.Get());
  EXPECT_EQ(7015, to.paperSettings.paper.widthDot);
  EXPECT_EQ(42, to.paperSettings.outputPaper.marginDotY);
  EXPECT_EQ(1, to.paperSettings.paperSizeTwice);
  EXPECT_EQ(0, to.orientation);
  EXPECT_EQ(&resolution, to.resolution);

  // The copy lives on after the original is gone.
  from.settings.text.Reset();
  EXPECT_EQ("DRAFT", TextOf(to.settings.text));
  // Copying a params onto itself succeeds and keeps its strings intact.
  EXPECT_EQ(S_OK, CopyWatermarkParams(to, &to));
  EXPECT_EQ("DRAFT", TextOf(to.settings.text));
  EXPECT_EQ(E_POINTER, CopyWatermarkParams(to, nullptr));
}

}  // namespace
