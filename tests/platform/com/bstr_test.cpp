// System strings: length prefix, terminator, null and empty alike.

#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Reads the four bytes just before the first character, where the string's byte length is stored.
std::uint32_t PrefixOf(BSTR text) {
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const BYTE*>(text) - sizeof(bytes), sizeof(bytes));
  return bytes;
}

struct Case {
  const char* name;
  std::u16string text;
  UINT length;
};

TEST(Bstr, CarriesItsByteLengthBeforeAndATerminatorAfter) {
  // EmbeddedNul needs the explicit length 3, because building from the literal alone would stop at
  // the NUL. Surrogates is one character outside the BMP (two UTF-16 units) plus x, so it is 3
  // units and 6 bytes.
  for (const Case& test : {Case{"Word", u"abc", 3}, Case{"Empty", u"", 0},
                           Case{"EmbeddedNul", std::u16string(u"a\0b", 3), 3},
                           Case{"Surrogates", u"\U0001F600x", 3}}) {
    SCOPED_TRACE(test.name);
    BSTR text = SysAllocStringLen(test.text.data(), test.length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(PrefixOf(text), test.length * sizeof(WCHAR));
    EXPECT_EQ(SysStringLen(text), test.length);
    EXPECT_EQ(SysStringByteLen(text), test.length * sizeof(WCHAR));
    EXPECT_EQ(std::u16string(text, test.length), test.text);
    // The terminator sits one unit past the length and is not counted in it.
    EXPECT_EQ(text[test.length], 0);
    SysFreeString(text);
  }
}

TEST(Bstr, AllocStringStopsAtTheFirstNul) {
  // Only "ab" comes before the embedded NUL, so the length is 2.
  BSTR text = SysAllocString(u"ab\0cd");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 2u);
  SysFreeString(text);
}

TEST(Bstr, NullAndEmptyAreAlike) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), SysStringLen(nullptr));
  SysFreeString(empty);
}

TEST(Bstr, LengthWithoutTextIsZeroFilled) {
  BSTR text = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  // i runs to 4 inclusive, so the terminator is checked as well as the four units.
  for (UINT i = 0; i <= 4; ++i) EXPECT_EQ(text[i], 0) << i;
  SysFreeString(text);
}

// 0x80000000 units at 2 bytes each make 0x100000000 bytes, one more than 32 bits can hold.
TEST(Bstr, ImpossibleLengthIsRefused) {
  // More bytes than the 32-bit prefix can describe.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

}  // namespace
