// The UTF-16 check in front of the event reader's parser: which documents it
// refuses, how many bytes it lets through, and the reason it gives, whatever
// the pieces the document arrives in.

#include "platform/xml/utf16_validator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "tests/support/case_name.h"

namespace {

using namespace std::string_view_literals;
using xmlsvc::CUtf16Validator;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

std::string Units(std::u16string_view units, bool bigEndian, bool byteOrderMark = true) {
  std::string bytes;
  if (byteOrderMark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

struct Outcome {
  std::size_t accepted = 0;  // bytes let through, over all calls
  std::string problem;
};

// Feeds the document in pieces of piece bytes (the last may be shorter).
Outcome Check(const std::string& document, std::size_t piece) {
  CUtf16Validator validator;
  Outcome outcome;
  for (std::size_t at = 0; at < document.size(); at += piece) {
    const std::size_t size = std::min(piece, document.size() - at);
    outcome.accepted += validator.Feed(document.data() + at, size);
  }
  validator.Finish();
  outcome.problem = validator.Problem();
  return outcome;
}

struct ValidatorCase {
  const char* name;
  std::string document;
  std::size_t accepted;  // bytes before the refused unit; kWhole when accepted
  const char* problem;   // empty when accepted
};

const ValidatorCase kCases[] = {
    {"PairsAndPlainText", Units(u"<a v=\"\xD83D\xDE00\">\xDBFF\xDFFF</a>", false), kWhole, ""},
    {"BigEndianPairs", Units(u"<a>\xD800\xDC00</a>", true), kWhole, ""},
    {"LoneHighSurrogateEatsNoNeighbour", Units(u"<a v=\"a\xD800" u"b\"/>", false), 16,
     "unpaired surrogate U+D800 in UTF-16 text at line 1, column 8"},
    {"BigEndianLoneHighSurrogate", Units(u"<a>\xDBFF" u"b</a>", true), 8,
     "unpaired surrogate U+DBFF in UTF-16 text at line 1, column 4"},
    {"LoneLowSurrogateOnALaterLine", Units(u"<a>\r\n\n\xDC00</a>", false), 14,
     "unpaired surrogate U+DC00 in UTF-16 text at line 3, column 1"},
    {"HighSurrogateBeforeAPair", Units(u"<a>\xD800\xD83D\xDE00</a>", false), 8,
     "unpaired surrogate U+D800 in UTF-16 text at line 1, column 4"},
    {"APairIsOneColumn", Units(u"<a>\xD83D\xDE00\xDC00</a>", false), 12,
     "unpaired surrogate U+DC00 in UTF-16 text at line 1, column 5"},
    {"HighSurrogateAtTheEnd", Units(u"<a/>\xD800", false), kWhole,
     "unpaired surrogate U+D800 in UTF-16 text at line 1, column 5"},
    {"NoByteOrderMarkLittleEndian", Units(u"<a>\xD800" u"b</a>", false, false), 6,
     "unpaired surrogate U+D800 in UTF-16 text at line 1, column 4"},
    {"NoByteOrderMarkBigEndian", Units(u"<a>\xD800" u"b</a>", true, false), 6,
     "unpaired surrogate U+D800 in UTF-16 text at line 1, column 4"},
    // 8-bit documents are the parser's to judge, bytes that would be
    // surrogates in UTF-16 included.
    {"Utf8", std::string("<a>\xED\xA0\x80\xD8\x00</a>"sv), kWhole, ""},
    {"Utf8WithAByteOrderMark", std::string("\xEF\xBB\xBF<a>\x00\xD8</a>"sv), kWhole, ""},
};

class Utf16ValidatorTest : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(Utf16ValidatorTest, RefusesExactlyTheBrokenPairsInAnyPieces) {
  const ValidatorCase& row = GetParam();
  const std::size_t accepted = row.accepted == kWhole ? row.document.size() : row.accepted;
  const Outcome whole = Check(row.document, row.document.size());
  EXPECT_EQ(whole.accepted, accepted);
  EXPECT_EQ(whole.problem, row.problem);
  // In pieces, a high surrogate and the first byte of the unit after it may
  // have gone before the surrogate was known to be alone (the parser holds
  // them as an incomplete character); nothing further may.
  for (std::size_t piece = 1; piece < row.document.size(); ++piece) {
    const Outcome outcome = Check(row.document, piece);
    EXPECT_GE(outcome.accepted, accepted) << "pieces of " << piece;
    EXPECT_LE(outcome.accepted, row.problem[0] ? accepted + 3 : accepted) << "pieces of " << piece;
    EXPECT_EQ(outcome.problem, row.problem) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf16ValidatorTest, ::testing::ValuesIn(kCases), CaseName());

TEST(Utf16Validator, LetsNothingThroughOnceRefused) {
  CUtf16Validator validator;
  const std::string broken = Units(u"<a>\xDC00", false);
  EXPECT_EQ(validator.Feed(broken.data(), broken.size()), 8u);
  ASSERT_TRUE(validator.Failed());
  const std::string more = Units(u"</a>", false, false);
  EXPECT_EQ(validator.Feed(more.data(), more.size()), 0u);
}

}  // namespace
