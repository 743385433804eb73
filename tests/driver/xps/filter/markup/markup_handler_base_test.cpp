/*
 * Tests the buffered writer in CMarkupHandlerBase: WriteText converts UTF-16 text to UTF-8 and
 * holds it in a buffer that reaches the stream in blocks, and endDocument writes whatever is still
 * held. A derived handler exposes WriteText, and a strict mock stream keeps each successful
 * WriteBytes as its own block, so tests compare both the block sizes and the joined bytes. The
 * cases cover the 64 KiB boundary, failing writes, null and empty arguments, the events that do
 * nothing, and the interface query.
 */
#include "driver/xps/filter/markup/markup_handler_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/comptr.h"

namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::StrictMock;

// The base with its writer opened up; everything else is the base's own.
class CTestHandler final : public CMarkupHandlerBase {
 public:
  using CMarkupHandlerBase::WriteText;
};

// Each test builds its own handler, so no buffered text carries over between tests.
CComPtr<CTestHandler> MakeHandler() {
  CComPtr<CTestHandler> handler;
  handler.Attach(new CTestHandler());
  return handler;
}

// Records every WriteBytes as one block, so tests see exactly how the page
// was cut. A strict mock: the handler may not reference, close or otherwise
// touch the stream.
class MockWriteStream : public IPrintWriteStream {
 public:
  // Because this is the default action, every WriteBytes records its block unless an expectation
  // gives its own action. A call answered by Return(...) therefore leaves no block behind.
  MockWriteStream() {
    ON_CALL(*this, WriteBytes(_, _, _)).WillByDefault(Invoke(this, &MockWriteStream::Record));
  }
  MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
  MOCK_METHOD(ULONG, AddRef, (), (override));
  MOCK_METHOD(ULONG, Release, (), (override));
  MOCK_METHOD(HRESULT, WriteBytes, (const void*, ULONG, ULONG*), (override));
  MOCK_METHOD(void, Close, (), (override));

  // Copies exactly count bytes, with no terminator needed, and reports every byte as written.
  HRESULT Record(const void* buffer, ULONG count, ULONG* written) {
    blocks.emplace_back(static_cast<const char*>(buffer), count);
    if (written) *written = count;
    return S_OK;
  }

  std::vector<std::string> blocks;
};

// Reduces blocks to their lengths so expectations can state how the page was cut.
std::vector<std::size_t> Sizes(const std::vector<std::string>& blocks) {
  std::vector<std::size_t> sizes;
  for (const std::string& block : blocks) sizes.push_back(block.size());
  return sizes;
}

// A text of count copies of one character, and its UTF-8 form.
struct Text {
  std::u16string wide;
  std::string utf8;
};
// An ASCII letter is one byte in UTF-8, so both forms have count units.
Text Repeat(char letter, std::size_t count) {
  return {std::u16string(count, static_cast<char16_t>(letter)), std::string(count, letter)};
}
// U+20AC takes three UTF-8 bytes, so utf8 grows by three per character; 21845 signs give 65535
// bytes.
Text Euros(std::size_t count) {
  Text text{std::u16string(count, u'\u20AC'), {}};
  for (std::size_t i = 0; i < count; ++i) text.utf8 += "\xE2\x82\xAC";
  return text;
}

// Traced example from the cases: 65535 and 1 bytes fill the buffer to exactly 65536 and nothing is
// written yet. When 'c' arrives, the full 65536-byte block goes out, and endDocument writes the
// last byte.
TEST(MarkupHandlerBaseTest, CutsThePageIntoBlocksOfAtMost64KiB) {
  const struct {
    const char* name;
    std::vector<Text> texts;
    // Blocks written when each text has been handed over, then by endDocument.
    std::vector<std::vector<std::size_t>> blocksAfter;
    std::vector<std::size_t> blocksAtEnd;
  } cases[] = {
      {"exactly 65536 bytes stay buffered", {Repeat('a', 65536)}, {{}}, {65536}},
      {"one more byte flushes the full buffer",
       {Repeat('a', 65536), Repeat('b', 1)}, {{}, {65536}}, {65536, 1}},
      {"65537 bytes go out at once into an empty buffer", {Repeat('a', 65537)}, {{65537}}, {65537}},
      {"65537 bytes go out after the bytes buffered before them",
       {Repeat('a', 10), Repeat('b', 65537)}, {{}, {10, 65537}}, {10, 65537}},
      {"texts that fill the buffer exactly",
       {Repeat('a', 65535), Repeat('b', 1), Repeat('c', 1)}, {{}, {}, {65536}}, {65536, 1}},
      // The limit counts bytes, not characters: 21845 euro signs are 65535
      // bytes, 21846 are 65538.
      {"multi-byte text under the limit", {Euros(21845), Euros(1)}, {{}, {65535}}, {65535, 3}},
      {"multi-byte text over the limit", {Euros(21846)}, {{65538}}, {65538}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrictMock<MockWriteStream> stream;
    // The strict mock would otherwise reject every write. The cut is checked through the recorded
    // blocks instead.
    EXPECT_CALL(stream, WriteBytes(_, _, _)).Times(::testing::AnyNumber());
    CComPtr<CTestHandler> handler = MakeHandler();
    std::string expected;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      CWideBuffer text;
      // Passes the length explicitly, so the euro and letter texts are measured by size.
      text.Assign(c.texts[i].wide.c_str(), c.texts[i].wide.size());
      EXPECT_EQ(handler->WriteText(&text, &stream), S_OK);
      EXPECT_EQ(Sizes(stream.blocks), c.blocksAfter[i]) << "after text " << i;
      expected += c.texts[i].utf8;
    }
    EXPECT_EQ(handler->endDocument(), S_OK);
    EXPECT_EQ(Sizes(stream.blocks), c.blocksAtEnd);
    std::string written;
    for (const std::string& block : stream.blocks) written += block;
    // Joining the blocks must reproduce every text's UTF-8 in order.
    EXPECT_TRUE(written == expected) << "bytes lost, reordered or altered";
  }
}

// With nothing buffered, endDocument must succeed without touching the stream.
TEST(MarkupHandlerBaseTest, EndDocumentWithNothingBufferedMakesNoCall) {
  StrictMock<MockWriteStream> stream;  // no call expected
  CComPtr<CTestHandler> handler = MakeHandler();
  EXPECT_EQ(handler->endDocument(), S_OK);
  CWideBuffer large;
  large.Assign(Repeat('a', 70000).wide.c_str());
  // 70000 bytes exceed the limit and the buffer is empty, so the text goes out as one 70000-byte
  // write.
  EXPECT_CALL(stream, WriteBytes(_, 70000, _));
  EXPECT_EQ(handler->WriteText(&large, &stream), S_OK);
  EXPECT_EQ(handler->endDocument(), S_OK);  // the large text left nothing behind
}

TEST(MarkupHandlerBaseTest, EndDocumentReportsALostTail) {
  StrictMock<MockWriteStream> stream;
  CComPtr<CTestHandler> handler = MakeHandler();
  CWideBuffer text;
  text.Assign(u"</FixedPage>");
  ASSERT_EQ(handler->WriteText(&text, &stream), S_OK);
  // 12 is the byte length of "</FixedPage>", still held until endDocument.
  EXPECT_CALL(stream, WriteBytes(_, 12, _)).WillOnce(Return(E_ACCESSDENIED));
  EXPECT_EQ(handler->endDocument(), E_ACCESSDENIED);
  // The failed block is dropped rather than retried, so the next endDocument finds nothing.
  EXPECT_EQ(handler->endDocument(), S_OK) << "the lost block is not written twice";
}

TEST(MarkupHandlerBaseTest, AFailedFlushIsReportedAndTheTextKept) {
  StrictMock<MockWriteStream> stream;
  CComPtr<CTestHandler> handler = MakeHandler();
  CWideBuffer full;
  full.Assign(Repeat('a', 65536).wide.c_str());
  CWideBuffer next;
  next.Assign(u"<Path/>");
  ASSERT_EQ(handler->WriteText(&full, &stream), S_OK);
  {
    ::testing::InSequence order;
    // Adding "<Path/>" forces out the full 65536-byte buffer, and that write fails. The error is
    // returned, yet the 7 new bytes stay buffered and go out at endDocument.
    EXPECT_CALL(stream, WriteBytes(_, 65536, _)).WillOnce(Return(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)));
    EXPECT_CALL(stream, WriteBytes(_, 7, _));
  }
  EXPECT_EQ(handler->WriteText(&next, &stream), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(handler->endDocument(), S_OK);
  // The failed write returned without recording, so only the later block appears.
  ASSERT_EQ(stream.blocks.size(), 1u);
  EXPECT_EQ(stream.blocks[0], "<Path/>");
}

// When the bytes before a large text are lost, the large text must not go
// out after the gap as if the page were whole.
TEST(MarkupHandlerBaseTest, ALargeTextIsNotWrittenAfterALostBlock) {
  StrictMock<MockWriteStream> stream;
  CComPtr<CTestHandler> handler = MakeHandler();
  CWideBuffer start;
  start.Assign(u"<FixedPage>");
  CWideBuffer large;
  large.Assign(Repeat('a', 65537).wide.c_str());
  ASSERT_EQ(handler->WriteText(&start, &stream), S_OK);
  // The 11 bytes of "<FixedPage>" fail to flush ahead of the large text. The strict mock then
  // rejects any 65537-byte write to this stream.
  EXPECT_CALL(stream, WriteBytes(_, 11, _)).WillOnce(Return(E_FAIL));
  EXPECT_EQ(handler->WriteText(&large, &stream), E_FAIL);

  // The failed flush left the buffer empty, so a second attempt on a new stream writes the large
  // text directly. It reports that write's own error.
  StrictMock<MockWriteStream> other;
  EXPECT_CALL(other, WriteBytes(_, 65537, _)).WillOnce(Return(E_ACCESSDENIED));
  EXPECT_EQ(handler->WriteText(&large, &other), E_ACCESSDENIED) << "the large write's own failure";
}

TEST(MarkupHandlerBaseTest, RefusesEmptyTextAndNullArgumentsWithoutWriting) {
  StrictMock<MockWriteStream> stream;  // no call expected
  CComPtr<CTestHandler> handler = MakeHandler();
  CWideBuffer empty;
  CWideBuffer text;
  text.Assign(u"x");
  // An empty buffer yields E_FAIL, while null text or a null stream yields E_POINTER. The final
  // endDocument, with no call allowed, shows none of them buffered anything.
  EXPECT_EQ(handler->WriteText(&empty, &stream), E_FAIL);
  EXPECT_EQ(handler->WriteText(nullptr, &stream), E_POINTER);
  EXPECT_EQ(handler->WriteText(&text, nullptr), E_POINTER);
  EXPECT_EQ(handler->endDocument(), S_OK);
}

// Every event but endDocument leaves the buffer alone and succeeds, so a
// derived handler only overrides the events it writes for.
TEST(MarkupHandlerBaseTest, OtherEventsDoNothing) {
  StrictMock<MockWriteStream> stream;
  CComPtr<CTestHandler> handler = MakeHandler();
  CWideBuffer text;
  text.Assign(u"<Canvas/>");
  ASSERT_EQ(handler->WriteText(&text, &stream), S_OK);
  // The same pointer serves as both local and qualified name; 6 is its length.
  const WCHAR* name = u"Glyphs";
  const std::function<HRESULT()> events[] = {
      [&] { return handler->putDocumentLocator(nullptr); },
      [&] { return handler->startDocument(); },
      [&] { return handler->startPrefixMapping(u"x", 1, u"urn:x", 5); },
      [&] { return handler->endPrefixMapping(u"x", 1); },
      [&] { return handler->startElement(u"", 0, name, 6, name, 6, nullptr); },
      [&] { return handler->endElement(u"", 0, name, 6, name, 6); },
      [&] { return handler->characters(u"text", 4); },
      [&] { return handler->ignorableWhitespace(u" ", 1); },
      [&] { return handler->processingInstruction(u"pi", 2, u"", 0); },
      [&] { return handler->skippedEntity(u"e", 1); },
  };
  for (const auto& event : events) EXPECT_EQ(event(), S_OK);
  // The 9 bytes of "<Canvas/>" survived every event and are written only by endDocument.
  EXPECT_CALL(stream, WriteBytes(_, 9, _));
  EXPECT_EQ(handler->endDocument(), S_OK);
  EXPECT_EQ(stream.blocks, std::vector<std::string>{"<Canvas/>"});
}

TEST(MarkupHandlerBaseTest, AnswersTheContentHandlerInterface) {
  CComPtr<CTestHandler> handler = MakeHandler();
  CComPtr<ISAXContentHandler> asHandler;
  EXPECT_EQ(handler->QueryInterface(IID_ISAXContentHandler, reinterpret_cast<void**>(&asHandler)), S_OK);
  // The interface pointer is the handler itself, not a separate object.
  EXPECT_EQ(asHandler.Get(), static_cast<ISAXContentHandler*>(handler.Get()));
}

}  // namespace
