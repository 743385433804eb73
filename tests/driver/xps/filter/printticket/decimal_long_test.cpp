#include "driver/xps/filter/printticket/decimal_long.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const WCHAR* text;
  LONG expected;
};

// The C library's rules for a signed long, with overflow wrapping modulo 2^32.
const Case kCases[] = {
    {u"-45", -45},
    {u"12pt", 12},
    {u"abc", 0},
    {u"", 0},
    {nullptr, 0},
    {u" \t\n\v\f\r+17", 17},
    {u"-0", 0},
    {u"007", 7},
    {u"- 5", 0},           // a sign must be followed by a digit
    {u"+-5", 0},           // one sign only
    {u"12 34", 12},        // stops at the first non-digit
    {u"\u00A05", 0},       // only the C locale's white space is skipped
    {u"\u0663", 0},        // only ASCII digits count
    {u"2147483647", 2147483647},
    {u"-2147483648", -2147483647 - 1},
    {u"2147483648", -2147483647 - 1},  // one past the maximum wraps to the minimum
    {u"-2147483649", 2147483647},
    {u"4294967296", 0},
    {u"4294967301", 5},
    {u"99999999999", 1215752191},
};

TEST(ParseDecimalLong, FollowsTheCLibraryRulesAndWrapsOnOverflow) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseDecimalLong(c.text), c.expected) << "case " << (&c - kCases);
  }
}

}  // namespace
