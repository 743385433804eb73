/*
 * Tests turning the UTF-16 text of a CWideBuffer into UTF-8. CUtf8Converter keeps the buffer it is
 * given and, on each Convert, hands out a pointer to the bytes and their count for the buffer's
 * text at that moment. WriteUtf8ToSequentialStream converts in the same way and sends the bytes to
 * the stream in one Write. The stream tests use a real in-memory stream to check the bytes that
 * arrive. They use a strict mock to check that exactly one Write is made, or none at all when the
 * text is empty or an argument is null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/common/utf8_converter.h"
#include "driver/xps/filter/common/utf8_stream_writer.h"
#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/comptr.h"
#include "platform/com/stream.h"

namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

// Builds the string from exactly count bytes, so a terminator or a stray trailing byte inside
// count shows up as a mismatch.
std::string Bytes(const BYTE* bytes, ULONG count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// Each expected string is the whole of the output, so neither a byte-order mark nor a terminator
// may be counted. A lone low surrogate becomes U+FFFD (EF BF BD) rather than failing. The 300
// two-byte characters give 600 bytes.
TEST(Utf8ConverterTest, ConvertsTheWholeTextWithoutMarkOrTerminator) {
  const struct {
    const char* name;
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {"declaration", u"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {"latin and euro", u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"outside the basic plane", u"\U0001D11E\U00010348", "\xF0\x9D\x84\x9E\xF0\x90\x8D\x88"},
      {"unpaired surrogate", std::u16string{u'a', 0xDC00, u'b'}, "a\xEF\xBF\xBD" "b"},
      {"longer than the first storage", std::u16string(300, u'\u00FC'),
       [] {
         std::string s;
         for (int i = 0; i < 300; ++i) s += "\xC3\xBC";
         return s;
       }()},
  };
  // A fresh buffer and converter for each case, so one case's storage cannot carry over into the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWideBuffer text;
    text.Assign(c.text.c_str(), c.text.size());
    CUtf8Converter converter(&text);
    const BYTE* bytes = nullptr;
    ULONG count = 0;
    ASSERT_EQ(converter.Convert(&bytes, &count), S_OK);
    EXPECT_EQ(Bytes(bytes, count), c.utf8);
  }
}

// The converter reads the buffer at each Convert, not when it is built, so text assigned after
// construction is what comes out.
TEST(Utf8ConverterTest, ConvertsTheCurrentTextAtEachCall) {
  CWideBuffer text;
  text.Assign(u"first");
  CUtf8Converter converter(&text);
  const BYTE* bytes = nullptr;
  ULONG count = 0;
  ASSERT_EQ(converter.Convert(&bytes, &count), S_OK);
  EXPECT_EQ(Bytes(bytes, count), "first");
  // U+00C4 is two bytes in UTF-8, so the second result is one byte longer than the text has
  // characters.
  text.Assign(u"\u00C4nderung");
  ASSERT_EQ(converter.Convert(&bytes, &count), S_OK);
  EXPECT_EQ(Bytes(bytes, count), "\xC3\x84nderung");
}

// Covers both a buffer that never had storage and one emptied by Assign. The stale pointer and
// count 99 must be overwritten with null and 0, so a caller never keeps bytes from a failed call.
TEST(Utf8ConverterTest, EmptyTextFailsAndHandsOutNothing) {
  CWideBuffer neverUsed;  // no storage at all yet
  CWideBuffer emptied;
  emptied.Assign(u"gone");
  emptied.Assign(u"");
  for (CWideBuffer* text : {&neverUsed, &emptied}) {
    CUtf8Converter converter(text);
    const BYTE* bytes = reinterpret_cast<const BYTE*>("stale");
    ULONG count = 99;
    EXPECT_EQ(converter.Convert(&bytes, &count), E_FAIL);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0u);
  }
  // Converting the never-used buffer gave it storage even though it still failed, as reading the
  // length of a fresh CWideBuffer does.
  EXPECT_NE(neverUsed.Get(), nullptr) << "the empty buffer gets its minimum storage";
}

// A null buffer is refused by throwing from the constructor, while null output pointers are
// refused by Convert returning E_POINTER.
TEST(Utf8ConverterTest, RejectsNullPointers) {
  // The inner catch checks the HRESULT and rethrows, so EXPECT_THROW still sees the exception
  // type.
  EXPECT_THROW(
      {
        try {
          CUtf8Converter converter(nullptr);
        } catch (const CXDException& failure) {
          EXPECT_EQ(failure.GetHResult(), E_POINTER);
          throw;
        }
      },
      CXDException);
  CWideBuffer text;
  text.Assign(u"x");
  CUtf8Converter converter(&text);
  const BYTE* bytes = nullptr;
  ULONG count = 0;
  EXPECT_EQ(converter.Convert(nullptr, &count), E_POINTER);
  EXPECT_EQ(converter.Convert(&bytes, nullptr), E_POINTER);
}

// Every COM method is mocked; under StrictMock any call without an expectation fails the test.
class MockSequentialStream : public ISequentialStream {
 public:
  MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
  MOCK_METHOD(ULONG, AddRef, (), (override));
  MOCK_METHOD(ULONG, Release, (), (override));
  MOCK_METHOD(HRESULT, Read, (void*, ULONG, ULONG*), (override));
  MOCK_METHOD(HRESULT, Write, (const void*, ULONG, ULONG*), (override));
};

// Seeks back to the start because the write leaves the position at the end. Reads in 256-byte
// chunks until Read fails or returns no bytes.
std::string ReadAll(IStream* stream) {
  LARGE_INTEGER start{};
  EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  std::string content;
  char chunk[256];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0) content.append(chunk, read);
  return content;
}

// The O with diaeresis takes 2 bytes and the character outside the basic plane 4, encoded from its
// surrogate pair.
TEST(WriteUtf8ToSequentialStreamTest, WritesTheTextAsUtf8) {
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  CWideBuffer text;
  text.Assign(u"<psf:PrintTicket name=\"\u00D6l\U0001F5A8\"/>");
  ASSERT_EQ(WriteUtf8ToSequentialStream(&text, stream), S_OK);
  EXPECT_EQ(ReadAll(stream), "<psf:PrintTicket name=\"\xC3\x96l\xF0\x9F\x96\xA8\"/>");
}

// "ticket" is 6 ASCII bytes, so one Write of 6. Its failure code comes back unchanged rather than
// being mapped to another.
TEST(WriteUtf8ToSequentialStreamTest, MakesOneWriteAndReturnsItsResult) {
  StrictMock<MockSequentialStream> stream;
  CWideBuffer text;
  text.Assign(u"ticket");
  EXPECT_CALL(stream, Write(_, 6, _)).WillOnce(Return(STG_E_INVALIDFUNCTION));
  EXPECT_EQ(WriteUtf8ToSequentialStream(&text, &stream), STG_E_INVALIDFUNCTION);
}

// The empty text is refused with E_FAIL, and the null arguments with E_POINTER, before the stream
// is touched.
TEST(WriteUtf8ToSequentialStreamTest, RefusesEmptyTextAndNullArgumentsWithoutWriting) {
  StrictMock<MockSequentialStream> stream;  // any call fails the test
  CWideBuffer empty;
  CWideBuffer text;
  text.Assign(u"x");
  EXPECT_EQ(WriteUtf8ToSequentialStream(&empty, &stream), E_FAIL);
  EXPECT_EQ(WriteUtf8ToSequentialStream(nullptr, &stream), E_POINTER);
  EXPECT_EQ(WriteUtf8ToSequentialStream(&text, nullptr), E_POINTER);
}

}  // namespace
