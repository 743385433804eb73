/*
 * Tests UTF-8 conversion in both directions through WideCharToMultiByte and MultiByteToWideChar.
 * ToUtf8 and ToWide wrap the two-call pattern of measuring with no buffer and then converting into
 * a buffer of exactly that size, and most tests go through them. One table of wide texts and their
 * expected bytes drives the encoding, strict-encoding and decoding tests, with its wellFormed flag
 * choosing which of them apply to a case. Further tests cover replacement of ill-formed input,
 * every scalar value against iconv, the -1 length, buffer capacity and each argument the functions
 * reject with its error code.
 */
#include "platform/kernel/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/kernel/kernel.h"

namespace {

// Converts with the measure-then-convert pattern every caller uses; returns
// the bytes, or fails the test.
std::string ToUtf8(const std::u16string& wide, DWORD flags = 0) {
  // A null buffer with zero capacity only measures: the result is the byte count the conversion
  // needs.
  const int size = WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  EXPECT_GT(size, 0) << "last error " << GetLastError();
  // Stops before the second call, whose zero capacity would only measure again instead of
  // converting.
  if (size <= 0) return {};
  // The explicit length excludes any terminator, so the buffer is exactly the converted bytes with
  // no trailing null.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  EXPECT_EQ(size, WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()),
                                      bytes.data(), size, nullptr, nullptr));
  return bytes;
}

std::u16string ToWide(const std::string& bytes, DWORD flags = 0) {
  const int size =
      MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  EXPECT_GT(size, 0) << "last error " << GetLastError();
  if (size <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  EXPECT_EQ(size, MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()),
                                      wide.data(), size));
  return wide;
}

struct WideCase {
  const char* name;
  std::u16string wide;
  std::string utf8;
  // False where the text holds unpaired surrogates: the default mode writes a replacement sequence
  // for each, strict mode refuses the text, and decoding cannot give the surrogates back.
  bool wellFormed;
};

const std::vector<WideCase>& WideCases() {
  static const std::vector<WideCase> cases = {
      {"ascii", u"Az~", "Az~", true},
      {"two bytes", u"\u00E9", "\xC3\xA9", true},
      {"three bytes", u"\u20AC", "\xE2\x82\xAC", true},
      {"last BMP character", u"\uFFFF", "\xEF\xBF\xBF", true},
      {"pair to four bytes", u"\U0001F600", "\xF0\x9F\x98\x80", true},
      {"highest scalar", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
      {"embedded null", std::u16string(u"a\0b", 3), std::string("a\0b", 3), true},
      {"lone high then text", {0xD800, u'A'}, "\xEF\xBF\xBD" "A", false},
      {"lone low", {0xDC00}, "\xEF\xBF\xBD", false},
      {"reversed pair", {0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"high at the end", {u'x', 0xDBFF}, "x\xEF\xBF\xBD", false},
      {"two highs then low", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80", false},
  };
  return cases;
}

TEST(WideCharToMultiByteTest, ConvertsAndReplacesUnpairedSurrogates) {
  for (const WideCase& c : WideCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(c.wide), c.utf8);
  }
}

TEST(WideCharToMultiByteTest, StrictModeRefusesUnpairedSurrogates) {
  for (const WideCase& c : WideCases()) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_SUCCESS);
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.wide.data(),
                                         static_cast<int>(c.wide.size()), nullptr, 0, nullptr, nullptr);
    if (c.wellFormed) {
      // For well-formed text the strict measurement equals the default one, the expected byte
      // count.
      EXPECT_EQ(size, static_cast<int>(c.utf8.size()));
    } else {
      EXPECT_EQ(size, 0);
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
  }
}

TEST(MultiByteToWideCharTest, DecodesWhatTheEncoderWrites) {
  for (const WideCase& c : WideCases()) {
    // Ill-formed cases are skipped: their bytes decode to replacement characters, not to the
    // original surrogates.
    if (!c.wellFormed) continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(c.utf8), c.wide);
    // Valid input converts the same with the strict flag as without it.
    EXPECT_EQ(ToWide(c.utf8, MB_ERR_INVALID_CHARS), c.wide);
  }
}

TEST(MultiByteToWideCharTest, ReplacesEachMaximalIllFormedSubpart) {
  // Each case's count of replacement characters follows the maximal-subpart rule: a byte that can
  // start no valid sequence is its own subpart, as in the overlong cases, while a valid but
  // truncated prefix, as in the truncated cases, is replaced once as a whole.
  const struct {
    const char* name;
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"stray continuation", "\x80", u"\uFFFD"},
      {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xF5" "A", u"\uFFFD" "A"},
      {"truncated at the end", "\xE2\x82", u"\uFFFD"},
      {"truncated before text", "\xF0\x9F\x98" "A", u"\uFFFD" "A"},
      {"mixed", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
       u"a\uFFFD\uFFFD\uFFFD" "b\uFFFD" "c\uFFFD\uFFFD" "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(c.utf8), c.wide);
    SetLastError(ERROR_SUCCESS);
    // Strict decoding refuses the same input already while measuring.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                  static_cast<int>(c.utf8.size()), nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

// Every Unicode scalar value in one text, checked against the C library's
// converter, so no range of the encoder goes untested.
TEST(WideCharToMultiByteTest, AgreesWithTheCLibraryOnEveryScalarValue) {
  std::u16string wide;
  // Builds one text of every scalar value from U+0001 up, encoding those above U+FFFF as pairs:
  // U+1F600 gives 0xF600, so high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
  for (char32_t code = 1; code <= 0x10FFFF; ++code) {
    // Surrogate code points are not scalar values and on their own would be unpaired.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    if (code < 0x10000) {
      wide.push_back(static_cast<char16_t>(code));
    } else {
      wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
  }
  iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // Three bytes per UTF-16 unit is enough: BMP characters take at most three bytes and a pair, two
  // units, takes four.
  std::string expected(wide.size() * 3, '\0');
  char* in = reinterpret_cast<char*>(wide.data());
  std::size_t inLeft = wide.size() * sizeof(char16_t);
  char* out = expected.data();
  std::size_t outLeft = expected.size();
  // The whole text converts in one call; iconv returns (size_t)-1 on failure, with errno printed
  // to tell why.
  ASSERT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1)) << errno;
  iconv_close(converter);
  // outLeft is the unused tail of the buffer, so trimming it leaves just the bytes iconv wrote.
  expected.resize(expected.size() - outLeft);

  const std::string actual = ToUtf8(wide);
  EXPECT_TRUE(actual == expected);  // not EXPECT_EQ: a failure would print megabytes
  // Decoding the result strictly must give back the exact text, so no scalar is lost in either
  // direction.
  EXPECT_TRUE(ToWide(actual, MB_ERR_INVALID_CHARS) == wide);
}

TEST(WideCharToMultiByteTest, LengthMinusOneConvertsTheTerminatorToo) {
  char bytes[8] = {};
  // With length -1 the terminating null is converted and counted too: one, two and one bytes make
  // 4.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00E9", -1, bytes, sizeof(bytes), nullptr, nullptr), 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("h\xC3\xA9\0", 4));
  char16_t wide[8] = {};
  // The three characters and their null decode to 3 units, the null included.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"h\u00E9\0", 3));
}

// Measuring writes nothing, and a buffer one unit short fails without
// leaving a partial conversion in it.
TEST(WideCharToMultiByteTest, CapacityDecidesBetweenMeasuringFailingAndConverting) {
  const std::u16string text = u"\u20AC\U0001F600";  // 3 + 4 bytes
  std::string bytes(8, '#');
  // Capacity 0 measures only: it returns the needed 7 and the buffer keeps its markers.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, bytes.data(), 0, nullptr, nullptr), 7);
  EXPECT_EQ(bytes, "########");
  SetLastError(ERROR_SUCCESS);
  // Capacity 6 is one byte short, so the call fails and writes none of the 7 bytes, not even the
  // first character's three.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, bytes.data(), 6, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(bytes, "########");
  // Exact capacity converts; the eighth byte keeps its marker.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, bytes.data(), 7, nullptr, nullptr), 7);
  EXPECT_EQ(bytes, "\xE2\x82\xAC\xF0\x9F\x98\x80#");
}

TEST(MultiByteToWideCharTest, CapacityDecidesBetweenMeasuringFailingAndConverting) {
  const std::string text = "a\xF0\x9F\x98\x80";  // 1 + 2 units
  std::u16string wide(4, u'#');
  // Measuring: the 5 bytes need 3 units.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text.data(), 5, wide.data(), 0), 3);
  SetLastError(ERROR_SUCCESS);
  // Two units would hold the first character and the high surrogate but not the low one; the call
  // fails and writes nothing.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text.data(), 5, wide.data(), 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(wide, u"####");
  // Exact capacity converts all three units and leaves the fourth marker.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text.data(), 5, wide.data(), 3), 3);
  EXPECT_EQ(wide, u"a\U0001F600#");
}

// Only CP_UTF8 is accepted, the default-character arguments must be null, zero length is rejected
// rather than treated as empty, and each direction's error flag is unknown to the other direction.
TEST(CodePageTest, RejectsBadArgumentsWithTheirReason) {
  char bytes[4];
  char16_t wide[4];
  BOOL used = FALSE;
  const struct {
    const char* name;
    // std::function lets the lambdas, each of its own type, share one array; they capture the
    // buffers by reference.
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"wide: other code page", [&] { return WideCharToMultiByte(1252, 0, u"a", 1, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: null source", [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: zero length", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 0, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: length -2", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", -2, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: negative capacity", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, -1, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: capacity without buffer", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: default character", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, "?", nullptr); }, ERROR_INVALID_PARAMETER},
      {"wide: used-default flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {"wide: unknown flag", [&] { return WideCharToMultiByte(CP_UTF8, 0x400, u"a", 1, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
      {"wide: decoding flag", [&] { return WideCharToMultiByte(CP_UTF8, MB_ERR_INVALID_CHARS, u"a", 1, bytes, 4, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
      {"multi: other code page", [&] { return MultiByteToWideChar(0, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"multi: null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"multi: zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"multi: negative capacity", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -3); }, ERROR_INVALID_PARAMETER},
      {"multi: capacity without buffer", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4); }, ERROR_INVALID_PARAMETER},
      {"multi: encoding flag", [&] { return MultiByteToWideChar(CP_UTF8, WC_ERR_INVALID_CHARS, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The error is reset before each call so a stale value cannot satisfy the check that follows.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
