// CWideBuffer: storage layout and growth, formatting, replacing.

#include "driver/xps/filter/common/wide_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "driver/xps/filter/common/xd_exception.h"
#include "tests/support/case_name.h"

namespace {

// Copies up to the terminator, so the result also shows that the terminator sits right after the
// text.
std::u16string TextOf(CWideBuffer& buffer) { return std::u16string(buffer.Text()); }

// The capacity as the heap block records it, just before the characters.
std::uint64_t StoredCapacity(const CWideBuffer& buffer) {
  // Reads the 64-bit capacity stored just before the characters. memcpy avoids an unaligned read
  // through a cast pointer.
  std::uint64_t capacity;
  std::memcpy(&capacity, reinterpret_cast<const BYTE*>(buffer.Get()) - sizeof(capacity), sizeof(capacity));
  return capacity;
}

// The HRESULT of a CXDException the operation throws, or S_OK when it throws none; any other
// exception passes through.
HRESULT FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const CXDException& failure) {
    return failure.GetHResult();
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Storage

TEST(WideBufferStorage, IsNullUntilFirstNeededAndLengthGivesMinimumStorage) {
  // Capacity is checked before Length because Length is what allocates: afterwards the block holds
  // 128 characters and an empty terminated text.
  CWideBuffer buffer;
  EXPECT_EQ(buffer.Get(), nullptr);
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.Length(), 0u);
  ASSERT_NE(buffer.Get(), nullptr);
  EXPECT_EQ(buffer.Get()[0], 0);
  EXPECT_EQ(buffer.Capacity(), 128u);
  EXPECT_EQ(StoredCapacity(buffer), 128u);
  buffer.Free();
  EXPECT_EQ(buffer.Get(), nullptr);
}

// Character counts. Assigning first and appending up to second shows growth from an existing block
// as well as from none.
struct GrowthCase {
  const char* name;
  std::size_t first;   // first reservation
  std::size_t second;  // a later one
  std::size_t capacityAfterFirst;
  std::size_t capacityAfterSecond;
};

class WideBufferGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Capacity starts at 128 and doubles until length plus terminator fit. For example, 1100
// characters need 1101, so 128, 256, 512, 1024 and then 2048.
TEST_P(WideBufferGrowth, DoublesUntilTheLengthAndItsTerminatorFit) {
  const GrowthCase& test = GetParam();
  CWideBuffer buffer;
  buffer.Assign(std::u16string(test.first, u'a').c_str());
  EXPECT_EQ(buffer.Capacity(), test.capacityAfterFirst);
  EXPECT_EQ(StoredCapacity(buffer), test.capacityAfterFirst);
  buffer.Append(std::u16string(test.second - test.first, u'b').c_str());
  EXPECT_EQ(buffer.Capacity(), test.capacityAfterSecond);
  EXPECT_EQ(StoredCapacity(buffer), test.capacityAfterSecond);
  EXPECT_EQ(buffer.Length(), test.second);
  EXPECT_EQ(buffer.Get()[test.second], 0);
}

// FirstBeyond: 129 places need 256; then 301 need 512. FirstLarge: 1001 fit in 1024, but 1025 need
// 2048.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WideBufferGrowth,
    ::testing::Values(GrowthCase{"Small", 5, 100, 128, 128},
                      GrowthCase{"ExactlyFirstCapacity", 127, 128, 128, 256},  // the terminator needs the 129th
                      GrowthCase{"FirstBeyond", 128, 300, 256, 512},
                      GrowthCase{"LargeJump", 10, 1100, 128, 2048},
                      GrowthCase{"FirstLarge", 1000, 1024, 1024, 2048}),
    CaseName());

// A count limits what is taken, so only "Fill=" of the attribute text is appended.
TEST(WideBufferStorage, AssignAppendAndMoveKeepTheText) {
  CWideBuffer buffer;
  buffer.Assign(u"Glyphs");
  buffer.Append(u' ');
  buffer.Append(u"Fill=\"#FF000000\"", 5);
  EXPECT_EQ(TextOf(buffer), u"Glyphs Fill=");
  // Both sources point into the buffer's own storage, which the operation overwrites.
  buffer.Append(buffer.Get(), 6);  // part of itself
  EXPECT_EQ(TextOf(buffer), u"Glyphs Fill=Glyphs");
  buffer.Assign(buffer.Get() + 7);  // the tail of itself
  EXPECT_EQ(TextOf(buffer), u"Fill=Glyphs");
  // A null source empties the text rather than failing.
  buffer.Assign(nullptr);
  EXPECT_EQ(TextOf(buffer), u"");

  buffer.Assign(u"moved");
  // The moved-from buffer gives up its block and is left null, so it frees nothing twice.
  CWideBuffer other(std::move(buffer));
  EXPECT_EQ(buffer.Get(), nullptr);
  EXPECT_EQ(TextOf(other), u"moved");
}

// 100 characters fit in 128, but appending 100 more needs 201 places. The block is reallocated
// while the source still points into the old one, so the source must be read before that storage
// goes.
TEST(WideBufferStorage, AppendingItselfAcrossAReallocationStaysIntact) {
  CWideBuffer buffer;
  const std::u16string start(100, u'x');
  buffer.Assign(start.c_str());
  buffer.Append(buffer.Get());  // 200 characters: the block moves
  EXPECT_EQ(TextOf(buffer), start + start);
  EXPECT_EQ(buffer.Capacity(), 256u);
}

// The length is kept in the block rather than counted again on every
// append; these follow it through every operation that changes the text.
TEST(WideBufferLength, FollowsEveryOperationThatChangesTheText) {
  // A count reads no further than a terminator: 5 asked for, "ab" taken.
  CWideBuffer buffer;
  buffer.Append(u"ab\0cd", 5);  // nothing after a terminator is taken
  EXPECT_EQ(buffer.Length(), 2u);
  // Appending the terminator character adds nothing, so the length stays at 2 until "xy" makes it
  // 4.
  buffer.Append(u'\0');
  buffer.Append(u"xyz", 2);
  EXPECT_EQ(buffer.Length(), 4u);
  EXPECT_EQ(TextOf(buffer), u"abxy");
  buffer.Assign(u"a-b-c", 3);
  EXPECT_EQ(buffer.Length(), 3u);
  // One "-" in "a-b" becomes "--": 3 characters grow to 4.
  EXPECT_EQ(buffer.ReplaceAll(u"-", u"--"), 1u);
  EXPECT_EQ(buffer.Length(), 4u);
  buffer.Append(u"!");
  EXPECT_EQ(TextOf(buffer), u"a--b!");
  // Format replaces the whole text: "42" and "x" give length 3.
  buffer.Format(u"%d%ws", 42, u"x");
  EXPECT_EQ(buffer.Length(), 3u);
  buffer.Append(u"y");
  EXPECT_EQ(TextOf(buffer), u"42xy");
  // After Free the buffer starts over from no storage, with its length at 0.
  buffer.Free();
  buffer.Append(u"z");
  EXPECT_EQ(buffer.Length(), 1u);
  EXPECT_EQ(TextOf(buffer), u"z");
}

// Records each new capacity once. 128 times 2^10 is 131,072, the first power-of-two multiple of
// 128 to hold 100,001 places, so eleven distinct capacities appear.
TEST(WideBufferLength, ManySmallAppendsGrowGeometrically) {
  constexpr std::size_t kAppends = 100000;
  CWideBuffer buffer;
  std::vector<std::size_t> capacities;
  for (std::size_t i = 0; i < kAppends; ++i) {
    buffer.Append(static_cast<WCHAR>(u'a' + i % 26));
    if (capacities.empty() || capacities.back() != buffer.Capacity()) capacities.push_back(buffer.Capacity());
  }
  ASSERT_EQ(buffer.Length(), kAppends);
  EXPECT_EQ(buffer.Get()[kAppends - 1], static_cast<WCHAR>(u'a' + (kAppends - 1) % 26));
  EXPECT_EQ(buffer.Get()[kAppends], 0);
  // 128 doubled until 100,000 and its terminator fit: 128 to 131,072.
  EXPECT_EQ(capacities.size(), 11u);
  EXPECT_EQ(capacities.back(), 131072u);
}

// ---------------------------------------------------------------------------
// Format

struct FormatCase {
  // A call of Format to run on the buffer, and the whole text it should leave.
  const char* name;
  std::function<void(CWideBuffer&)> format;
  std::u16string expected;
};

class WideBufferFormat : public ::testing::TestWithParam<FormatCase> {};

// Each format starts from other text, so each case also shows that Format replaces rather than
// appends.
TEST_P(WideBufferFormat, WritesThePlatformsWideForms) {
  CWideBuffer buffer;
  buffer.Assign(u"previous contents");
  GetParam().format(buffer);
  EXPECT_EQ(TextOf(buffer), GetParam().expected);
}

// %s and %ws both take wide strings and a null %s prints "(null)". %ld takes a 32-bit LONG,
// precision pads hex with zeros without cutting, and negative zero keeps its sign. The buffer's
// own text may be an argument.
INSTANTIATE_TEST_SUITE_P(
    Conversions, WideBufferFormat,
    ::testing::Values(
        FormatCase{"WideString", [](CWideBuffer& b) { b.Format(u"<%s/>", u"Canvas"); }, u"<Canvas/>"},
        FormatCase{"WideStringW", [](CWideBuffer& b) { b.Format(u"%ws|%ws", u"a", u""); }, u"a|"},
        FormatCase{"NullString", [](CWideBuffer& b) { b.Format(u"%s", static_cast<LPCWSTR>(nullptr)); }, u"(null)"},
        FormatCase{"Decimal", [](CWideBuffer& b) { b.Format(u"%d,%d", 0, -2147483647 - 1); }, u"0,-2147483648"},
        FormatCase{"LongIs32Bit", [](CWideBuffer& b) { b.Format(u"%ld %ld", LONG{-5}, LONG{2147483647}); },
                   u"-5 2147483647"},
        FormatCase{"Unsigned", [](CWideBuffer& b) { b.Format(u"%u", 4294967295u); }, u"4294967295"},
        FormatCase{"HexLower", [](CWideBuffer& b) { b.Format(u"%x", 0xBEEFu); }, u"beef"},
        FormatCase{"HexTwoDigits", [](CWideBuffer& b) { b.Format(u"#%02X%02X%02X", 0u, 10u, 255u); }, u"#000AFF"},
        FormatCase{"HexPrecision", [](CWideBuffer& b) { b.Format(u"%.4X", 0x2Au); }, u"002A"},
        FormatCase{"HexPrecisionWider", [](CWideBuffer& b) { b.Format(u"%.4X", 0x12345u); }, u"12345"},
        FormatCase{"Fixed", [](CWideBuffer& b) { b.Format(u"%.6f", 16.0); }, u"16.000000"},
        FormatCase{"FixedNegativeZero", [](CWideBuffer& b) { b.Format(u"%.6f", -0.0); }, u"-0.000000"},
        FormatCase{"FixedRounds", [](CWideBuffer& b) { b.Format(u"%.6f", 0.1234567); }, u"0.123457"},
        FormatCase{"FixedNegative", [](CWideBuffer& b) { b.Format(u"%.6f", -2.5); }, u"-2.500000"},
        FormatCase{"FixedDefaultPrecision", [](CWideBuffer& b) { b.Format(u"%f", 1.5); }, u"1.500000"},
        FormatCase{"Percent", [](CWideBuffer& b) { b.Format(u"100%%"); }, u"100%"},
        FormatCase{"Mixed", [](CWideBuffer& b) { b.Format(u"QX%s_%s_%ld_%ld_%d.xml", u"Watermark", u"RD", 7, -1, 3); },
                   u"QXWatermark_RD_7_-1_3.xml"},
        FormatCase{"ArgumentIsOwnText", [](CWideBuffer& b) { b.Format(u"[%s]", b.Text()); }, u"[previous contents]"},
        FormatCase{"LongResult",
                   [](CWideBuffer& b) {
                     // Two 300-character arguments make 600 characters, well past the first 128 of
                     // storage.
                     const std::u16string text(300, u'z');
                     b.Format(u"%s%s", text.c_str(), text.c_str());
                   },
                   std::u16string(600, u'z')}),
    CaseName());

// Each refusal throws E_INVALIDARG before anything is written, so the old text survives every one.
TEST(WideBufferFormatFailure, MissingFormatOrUnknownConversionThrowsInvalidArgAndKeepsTheContents) {
  CWideBuffer buffer;
  buffer.Assign(u"kept");
  EXPECT_EQ(FailureOf([&] { buffer.Format(nullptr); }), E_INVALIDARG);
  EXPECT_EQ(FailureOf([&] { buffer.Format(u"%q", 1); }), E_INVALIDARG);
  EXPECT_EQ(FailureOf([&] { buffer.Format(u"trailing %"); }), E_INVALIDARG);
  // A "*" width of INT_MIN cannot be negated into a left-justified width.
  EXPECT_EQ(FailureOf([&] { buffer.Format(u"%*d", std::numeric_limits<int>::min(), 1); }), E_INVALIDARG);
  EXPECT_EQ(TextOf(buffer), u"kept");
}

// ---------------------------------------------------------------------------
// ReplaceAll

struct ReplaceCase {
  // The text, what to find and what to put in its place, the number of replacements expected, and
  // the resulting text.
  const char* name;
  std::u16string text;
  std::u16string search;
  std::u16string replacement;
  std::size_t count;
  std::u16string expected;
};

class WideBufferReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

// Matches are taken left to right, never overlapping, and inserted text is not searched again. So
// "x" to "xx" ends after 2 replacements instead of looping.
TEST_P(WideBufferReplaceAll, ReplacesNonOverlappingLeftToRight) {
  const ReplaceCase& test = GetParam();
  CWideBuffer buffer;
  buffer.Assign(test.text.c_str());
  EXPECT_EQ(buffer.ReplaceAll(test.search.c_str(), test.replacement.c_str()), test.count);
  EXPECT_EQ(TextOf(buffer), test.expected);
}

// "aaaa" matches at 0 and 2, giving "bb"; "aaa" matches only at 0, leaving "a". An empty search
// matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideBufferReplaceAll,
    ::testing::Values(ReplaceCase{"Escape", u"a&b&c", u"&", u"&amp;", 2, u"a&amp;b&amp;c"},
                      ReplaceCase{"NonOverlapping", u"aaaa", u"aa", u"b", 2, u"bb"},
                      ReplaceCase{"LeftToRight", u"aaa", u"aa", u"X", 1, u"Xa"},
                      ReplaceCase{"ReplacementContainsSearch", u"xx", u"x", u"xx", 2, u"xxxx"},
                      ReplaceCase{"Shrinks", u"{{a}}{{b}}", u"{{", u"", 2, u"a}}b}}"},
                      ReplaceCase{"Absent", u"abc", u"d", u"e", 0, u"abc"},
                      ReplaceCase{"EmptySearch", u"abc", u"", u"e", 0, u"abc"},
                      ReplaceCase{"WholeText", u"abc", u"abc", u"", 1, u""},
                      ReplaceCase{"SearchLongerThanText", u"ab", u"abc", u"x", 0, u"ab"}),
    CaseName());

// 100 quotes each become 6 characters, 600 in all. 601 places need 128 doubled three times, 1024.
TEST(WideBufferReplaceAllGrowth, GrowsOnceToTheFinalLength) {
  CWideBuffer buffer;
  buffer.Assign(std::u16string(100, u'"').c_str());
  EXPECT_EQ(buffer.ReplaceAll(u"\"", u"&quot;"), 100u);
  EXPECT_EQ(buffer.Length(), 600u);
  EXPECT_EQ(buffer.Capacity(), 1024u) << "128 doubled until 600 and its terminator fit";
  EXPECT_EQ(TextOf(buffer).substr(0, 12), u"&quot;&quot;");
}

// The replacement is the buffer's own "ab-", read as it was before the change: the "-" becomes
// "ab-", giving "abab-".
TEST(WideBufferReplaceAllGrowth, ReplacementMayBePartOfTheBuffer) {
  CWideBuffer buffer;
  buffer.Assign(u"ab-");
  EXPECT_EQ(buffer.ReplaceAll(u"-", buffer.Get()), 1u);
  EXPECT_EQ(TextOf(buffer), u"abab-");
}

// A buffer with no storage, or a null search, gives 0 replacements instead of failing.
TEST(WideBufferReplaceAllGrowth, OnAnEmptyBufferReplacesNothing) {
  CWideBuffer buffer;
  EXPECT_EQ(buffer.ReplaceAll(u"a", u"b"), 0u);
  EXPECT_EQ(buffer.ReplaceAll(nullptr, u"b"), 0u);
}

// ---------------------------------------------------------------------------
// Failures

TEST(WideBufferFailure, ImpossibleSizesThrowOutOfMemoryAndKeepTheContents) {
  // Each size would overflow the byte count or cannot be allocated. Both throw E_OUTOFMEMORY and
  // keep "kept".
  CWideBuffer buffer;
  buffer.Assign(u"kept");
  EXPECT_EQ(FailureOf([&] { buffer.Reserve(SIZE_MAX / 2); }), E_OUTOFMEMORY);
  // The size is checked before the text is read. Otherwise the terminator after "x" would stop the
  // append after one character and no exception would be thrown.
  EXPECT_EQ(FailureOf([&] { buffer.Append(u"x", SIZE_MAX - 2); }), E_OUTOFMEMORY);
  EXPECT_EQ(TextOf(buffer), u"kept");
}

}  // namespace
