// CDictionaryPartWriter: the name chosen at construction, the key set before
// the cache sees it, and the part's content: the watermark's dictionary
// markup as its DOM writes it back, UTF-8, in one write.

#include "driver/xps/filter/filters/watermark/dictionary_part_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/filters/watermark/watermark.h"
#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"
#include "tests/support/fake_parts.h"

namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::StrictMock;

// A watermark whose dictionary markup is a fixed text, prepared by the real
// CWatermark base; its dictionary writer is opened up for the test.
class CDictionaryWatermark final : public CWatermark {
 public:
  // Hands the base class the base name "Watermark" and keeps the markup text only so
  // PrepareDictionaryMarkup can load it later.
  CDictionaryWatermark(const WatermarkParams& params, std::u16string markup)
      : CWatermark(params, u"Watermark"), markup_(std::move(markup)) {}

  // The page markup and resources are not under test here, so both refuse with E_NOTIMPL rather
  // than producing anything.
  HRESULT PreparePageMarkup() override { return E_NOTIMPL; }
  // Counts every call so the tests can check how often Write asks for markup. A set prepareAnswer
  // is returned without loading anything: a failure code passes straight back, and S_OK leaves no
  // markup loaded, which the "nothing was prepared" case turns into E_PENDING. Otherwise the text
  // is copied into a CWideBuffer and LoadMarkup's result is returned, E_FAIL for markup that does
  // not parse.
  HRESULT PrepareDictionaryMarkup() override {
    ++prepareCalls;
    if (prepareAnswer) return *prepareAnswer;
    CWideBuffer text;
    text.Assign(markup_.c_str(), markup_.size());
    return LoadMarkup(&text);
  }
  HRESULT WriteResources(IXpsDocumentConsumer*, IFixedPage*, CResourceCache*, const MarkupNamespaces&) override {
    return E_NOTIMPL;
  }

  CDictionaryPartWriter& Writer() { return DictionaryWriter(); }

  // Empty: PrepareDictionaryMarkup loads markup_; set: that value is returned as it stands.
  std::optional<HRESULT> prepareAnswer;
  int prepareCalls = 0;

 private:
  std::u16string markup_;
};

// Used only inside StrictMock, so any call without an EXPECT_CALL fails the test. That is how the
// Write tests prove that exactly one WriteBytes call happens, or none.
class MockWriteStream : public IPrintWriteStream {
 public:
  MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
  MOCK_METHOD(ULONG, AddRef, (), (override));
  MOCK_METHOD(ULONG, Release, (), (override));
  MOCK_METHOD(HRESULT, WriteBytes, (const void*, ULONG, ULONG*), (override));
  MOCK_METHOD(void, Close, (), (override));
};

class DictionaryPartWriterTest : public WatermarkModelTest {
 protected:
  // The base fixture's SetUp runs first; params_ is then filled for resolution index resolution_,
  // and the ASSERT stops the test if that fails.
  void SetUp() override {
    WatermarkModelTest::SetUp();
    ASSERT_EQ(InitWatermarkParams(&params_, &resolution_), S_OK);
  }

  WatermarkParams params_;
};

constexpr char16_t kMarkup[] =
    u"<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    u"xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
    u"<VisualBrush x:Key=\"QXdmWatermarkKey\"><VisualBrush.Visual><Canvas><Glyphs UnicodeString=\"\u00C9t\u00E9 &amp; "
    u"&lt;hiver&gt;\"/></Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";
// What the DOM writes back for it, as UTF-8.
constexpr char kWritten[] =
    "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
    "<VisualBrush x:Key=\"QXdmWatermarkKey\"><VisualBrush.Visual><Canvas><Glyphs UnicodeString=\"\xC3\x89t\xC3\xA9 &amp; "
    "&lt;hiver>\"/></Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";

// The name is fixed when the watermark is built. Asking twice gives the same text, and a second
// watermark gets a different name.
TEST_F(DictionaryPartWriterTest, IsNamedOnceAndKeyedLater) {
  CDictionaryWatermark one(params_, kMarkup);
  CDictionaryWatermark two(params_, kMarkup);
  BSTR uri = nullptr;
  ASSERT_EQ(one.Writer().GetUri(&uri), S_OK);
  const std::u16string first = TakeText(uri);
  // Pattern: the prefix, two integers that may be negative, one unsigned integer, then ".xml".
  EXPECT_TRUE(std::regex_match(Utf8(first), std::regex("QXWatermark_RD_-?[0-9]+_-?[0-9]+_[0-9]+\\.xml")));
  ASSERT_EQ(one.Writer().GetUri(&uri), S_OK);
  EXPECT_EQ(TakeText(uri), first) << "the name is chosen once";
  ASSERT_EQ(two.Writer().GetUri(&uri), S_OK);
  EXPECT_NE(TakeText(uri), first) << "every watermark chooses a name of its own";

  BSTR key = nullptr;
  // Before any SetKey, GetKey answers E_PENDING and leaves the out pointer null.
  EXPECT_EQ(one.Writer().GetKey(&key), E_PENDING);
  EXPECT_EQ(key, nullptr);
  // Empty and null keys are refused with E_INVALIDARG and set nothing, so GetKey still answers
  // E_PENDING.
  EXPECT_EQ(one.Writer().SetKey(u""), E_INVALIDARG);
  EXPECT_EQ(one.Writer().SetKey(nullptr), E_INVALIDARG);
  EXPECT_EQ(one.Writer().GetKey(&key), E_PENDING);
  ASSERT_EQ(one.Writer().SetKey(u"key_1"), S_OK);
  ASSERT_EQ(one.Writer().GetKey(&key), S_OK);
  EXPECT_EQ(TakeText(key), u"key_1");
  EXPECT_EQ(one.Writer().SetKey(u""), E_INVALIDARG);
  ASSERT_EQ(one.Writer().GetKey(&key), S_OK);
  EXPECT_EQ(TakeText(key), u"key_1") << "a refused key leaves the old one";

  // Null out pointers are refused with E_POINTER on both getters.
  EXPECT_EQ(one.Writer().GetKey(nullptr), E_POINTER);
  EXPECT_EQ(one.Writer().GetUri(nullptr), E_POINTER);
}

// A mark shared by pages of both XPS flavours writes a dictionary for each:
// one name must never stand for two contents.
TEST_F(DictionaryPartWriterTest, TakesANewNameWithADifferentKeyOnly) {
  CDictionaryWatermark watermark(params_, kMarkup);
  const auto uri = [&] {
    BSTR name = nullptr;
    EXPECT_EQ(watermark.Writer().GetUri(&name), S_OK);
    return TakeText(name);
  };
  // The renaming rule: the first key and any repeat of the current key keep the name. Only a key
  // that differs from the current one draws a new name, and that name has the same pattern.
  const std::u16string chosen = uri();
  ASSERT_EQ(watermark.Writer().SetKey(u"original"), S_OK);
  EXPECT_EQ(uri(), chosen) << "the first key keeps the name chosen at construction";
  ASSERT_EQ(watermark.Writer().SetKey(u"original"), S_OK);
  EXPECT_EQ(uri(), chosen) << "the same key again keeps the name";
  ASSERT_EQ(watermark.Writer().SetKey(u"openxps"), S_OK);
  const std::u16string renamed = uri();
  EXPECT_NE(renamed, chosen);
  EXPECT_TRUE(std::regex_match(Utf8(renamed), std::regex("QXWatermark_RD_-?[0-9]+_-?[0-9]+_[0-9]+\\.xml")));
  BSTR key = nullptr;
  ASSERT_EQ(watermark.Writer().GetKey(&key), S_OK);
  EXPECT_EQ(TakeText(key), u"openxps");
}

// The constructor reports bad arguments by throwing CXDException: null source or null base name
// gives E_POINTER, and an empty base name gives E_INVALIDARG. ADD_FAILURE runs only if
// construction returns normally.
TEST_F(DictionaryPartWriterTest, RefusesToBeBuiltWithoutASourceOrABaseName) {
  CDictionaryWatermark source(params_, kMarkup);
  const struct {
    const char* name;
    CWatermark* source;
    const char16_t* baseName;
    HRESULT expected;
  } cases[] = {
      {"no source", nullptr, u"Watermark", E_POINTER},
      {"no base name", &source, nullptr, E_POINTER},
      {"an empty base name", &source, u"", E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CDictionaryPartWriter writer(c.source, c.baseName);
      ADD_FAILURE() << "built";
    } catch (const CXDException& failure) {
      EXPECT_EQ(failure.GetHResult(), c.expected);
    }
  }
}

// Write prepares the markup once, reserialises it through the DOM and hands all bytes to the
// stream in a single WriteBytes.
TEST_F(DictionaryPartWriterTest, WritesTheReserialisedMarkupInOneWrite) {
  CDictionaryWatermark watermark(params_, kMarkup);
  CComPtr<CFakeResourceDictionaryPart> part = MakeFake<CFakeResourceDictionaryPart>();
  StrictMock<MockWriteStream> stream;
  std::string written;
  // WillOnce under StrictMock makes a second WriteBytes a failure. The lambda reports every byte
  // as written, so the writer has no reason to retry.
  EXPECT_CALL(stream, WriteBytes(_, _, _)).WillOnce(Invoke([&](const void* bytes, ULONG count, ULONG* done) {
    written.assign(static_cast<const char*>(bytes), count);
    *done = count;
    return S_OK;
  }));
  EXPECT_EQ(watermark.Writer().Write(part, &stream), S_OK);
  EXPECT_EQ(written, kWritten);
  EXPECT_EQ(watermark.prepareCalls, 1);
}

// Each case gets a fresh watermark with its own prepareAnswer and markup. The writer returns the
// preparation's failure, E_FAIL for markup that does not parse, or E_PENDING when preparation
// succeeded but loaded nothing. In no case does it touch the stream.
TEST_F(DictionaryPartWriterTest, WritesNothingWhenTheMarkupCannotBeHad) {
  const struct {
    const char* name;
    std::optional<HRESULT> prepareAnswer;
    std::u16string markup;
    HRESULT expected;
  } cases[] = {
      {"the markup cannot be built", E_OUTOFMEMORY, kMarkup, E_OUTOFMEMORY},
      {"the markup does not parse", std::nullopt, u"<ResourceDictionary>", E_FAIL},
      {"nothing was prepared", S_OK, kMarkup, E_PENDING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDictionaryWatermark watermark(params_, c.markup);
    watermark.prepareAnswer = c.prepareAnswer;
    CComPtr<CFakeResourceDictionaryPart> part = MakeFake<CFakeResourceDictionaryPart>();
    StrictMock<MockWriteStream> stream;  // no call expected
    EXPECT_EQ(watermark.Writer().Write(part, &stream), c.expected);
  }
}

// The stream's E_ACCESSDENIED comes back unchanged, and a null part or stream gives E_POINTER.
TEST_F(DictionaryPartWriterTest, PassesOnTheStreamsFailureAndRefusesMissingArguments) {
  CDictionaryWatermark watermark(params_, kMarkup);
  CComPtr<CFakeResourceDictionaryPart> part = MakeFake<CFakeResourceDictionaryPart>();
  StrictMock<MockWriteStream> stream;
  EXPECT_CALL(stream, WriteBytes(_, _, _)).WillOnce(Return(E_ACCESSDENIED));
  EXPECT_EQ(watermark.Writer().Write(part, &stream), E_ACCESSDENIED);
  EXPECT_EQ(watermark.Writer().Write(nullptr, &stream), E_POINTER);
  EXPECT_EQ(watermark.Writer().Write(part, nullptr), E_POINTER);
  // Still 1 after three Write calls, so the two refused calls did not prepare the markup again.
  EXPECT_EQ(watermark.prepareCalls, 1);
}

}  // namespace
