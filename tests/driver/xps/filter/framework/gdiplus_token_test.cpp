// GDI+ is started for as long as its token lives.

#include "driver/xps/filter/framework/gdiplus_token.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each token holds its own nonzero startup token, and GDI+ stays started until the last token is
// destroyed.
TEST(GdiplusToken, StartsGdiplusForItsLifetime) {
  // Nothing else in this process may have GDI+ running when the test starts.
  ASSERT_FALSE(GdiplusIsStarted());
  auto first = std::make_unique<CGdiplusToken>();
  auto second = std::make_unique<CGdiplusToken>();
  EXPECT_EQ(first->Status(), Ok);
  EXPECT_NE(first->Token(), 0u);
  EXPECT_NE(first->Token(), second->Token());
  EXPECT_TRUE(GdiplusIsStarted());

  first.reset();
  EXPECT_TRUE(GdiplusIsStarted()) << "the other token still holds it";
  second.reset();
  EXPECT_FALSE(GdiplusIsStarted());
}

}  // namespace
