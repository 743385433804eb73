/*
 * Checks that CPageMarkupHandler writes a page back as UTF-8 behind a fixed declaration, with the
 * watermark's markup as the last children of an unprefixed FixedPage element, and that it fails
 * pages it cannot rewrite. Most tests go through RewritePage with a CFixedMarkupWatermark and
 * compare the output bytes with an expected string. The round-trip test also parses the output
 * again with ReadPageOutline and compares element and attribute outlines with the source's. Other
 * tests build the handler directly on a fake stream to feed it mocked attributes or to count
 * stream references. Each test runs inside the apartment the fixture opens and closes.
 */
#include "driver/xps/filter/markup/page_markup_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"
#include "platform/xml/errors.h"
#include "tests/driver/xps/filter/markup/reserializer/page_outline.h"
#include "tests/driver/xps/filter/markup/reserializer/page_rewrite.h"
#include "tests/driver/xps/filter/markup/reserializer/realistic_page.h"
#include "tests/support/fake_streams.h"

namespace {

using ::testing::_;
using ::testing::Return;

// Every expected output starts with this declaration. When the only element fails, it is the whole
// output, so it is written even then.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// The watermark's page markup as the test watermark builds it, and as its DOM
// writes it back.
constexpr char16_t kWatermarkMarkup[] =
    u"<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1_2_3.xml\"/>"
    u"</Canvas.Resources><Path Data=\"M 0,0 L 0,10 10,10 10,0 z\" Fill=\"{StaticResource QXdmWatermarkKey}\"/>"
    u"</Canvas>";
// The narrow copy of kWatermarkMarkup used to build expected outputs and outlines. The two must
// stay equal character for character, since the expectations assume the handler writes the
// watermark's markup unchanged.
constexpr char kWatermark[] =
    "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1_2_3.xml\"/>"
    "</Canvas.Resources><Path Data=\"M 0,0 L 0,10 10,10 10,0 z\" Fill=\"{StaticResource QXdmWatermarkKey}\"/>"
    "</Canvas>";

// The event reader and the watermark's DOM live in a COM apartment.
class PageMarkupHandlerTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp ends the test. CoInitializeEx answers S_FALSE, not S_OK, on a thread already
  // initialised, so that case fails here too.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  // Pairs with the successful CoInitializeEx in SetUp.
  void TearDown() override { CoUninitialize(); }
};

// UTF-16LE with a byte-order mark.
std::string Utf16Le(const std::u16string& text) {
  // FF FE is the little-endian byte-order mark, which tells the reader the encoding before it sees
  // the declaration.
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    // Low byte first: u'€' (0x20AC) becomes AC 20. Code units are copied one by one, so a lone
    // surrogate passes through, as the surrogate test needs.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The outline the rewritten page must have: the source's, with the
// watermark's elements as the last children of the page element.
std::vector<std::string> ExpectedOutline(const std::string& source, bool watermarked) {
  // One line per start tag, with its attributes, and one per end tag, in document order.
  std::vector<std::string> lines = ReadPageOutline(source).lines;
  if (watermarked) {
    const std::vector<std::string> mark = ReadPageOutline(kWatermark).lines;
    // Inserts before the last line, the page's end tag. For "<FixedPage/>" the watermark's lines
    // fall between "<FixedPage>" and "</FixedPage>". The source must yield at least one line.
    lines.insert(lines.end() - 1, mark.begin(), mark.end());
  }
  return lines;
}

// A round-trip case: source bytes and the exact text expected after the declaration.
struct RoundTripCase {
  const char* name;
  std::string source;
  std::string rewritten;  // after the declaration; "{W}" stands for the watermark
};

// Replaces only the first "{W}". Text without one comes back as it is, as for pages that get no
// watermark.
std::string WithWatermark(std::string text) {
  const std::size_t at = text.find("{W}");
  if (at != std::string::npos) text.replace(at, 3, kWatermark);
  return text;
}

TEST_F(PageMarkupHandlerTest, WritesThePageBackWithTheWatermarkAsItsLastChild) {
  // Ordinary values get &amp;, &lt; and &quot; only, while UnicodeString gets all five entities.
  // Values quoted with apostrophes come out double-quoted. Empty canvases become empty-element
  // tags, and an empty-element page gets both tags around the watermark. A prefixed or differently
  // cased page element gets no watermark.
  const RoundTripCase cases[] = {
      {"page written as an empty-element tag", "<FixedPage Width=\"816\" Height=\"1056\"/>",
       "<FixedPage Width=\"816\" Height=\"1056\">{W}</FixedPage>"},
      {"page without children written with both tags", "<FixedPage></FixedPage>", "<FixedPage>{W}</FixedPage>"},
      {"empty canvas written with both tags", "<FixedPage><Canvas></Canvas></FixedPage>",
       "<FixedPage><Canvas/>{W}</FixedPage>"},
      {"empty canvas written as an empty-element tag", "<FixedPage><Canvas/></FixedPage>",
       "<FixedPage><Canvas/>{W}</FixedPage>"},
      {"canvas whose only child is an empty canvas", "<FixedPage><Canvas><Canvas></Canvas></Canvas></FixedPage>",
       "<FixedPage><Canvas><Canvas/></Canvas>{W}</FixedPage>"},
      {"nesting and siblings",
       "<FixedPage><Canvas RenderTransform=\"1,0,0,1,5,5\"><Path Data=\"M 1,1 L 2,2\"/>"
       "<Glyphs OriginX=\"1\" OriginY=\"2\"/></Canvas><Path Data=\"M 3,3\"/></FixedPage>",
       "<FixedPage><Canvas RenderTransform=\"1,0,0,1,5,5\"><Path Data=\"M 1,1 L 2,2\"/>"
       "<Glyphs OriginX=\"1\" OriginY=\"2\"/></Canvas><Path Data=\"M 3,3\"/>{W}</FixedPage>"},
      {"white space, comments, text and instructions disappear",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before -->\n<FixedPage>\n  <!-- inside -->\n"
       "  <?app data?>\n  stray text\n  <Canvas>\n  </Canvas>\n</FixedPage>\n<!-- after -->\n",
       "<FixedPage><Canvas/>{W}</FixedPage>"},
      {"namespace declarations, prefixes and property elements as in the source",
       "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" xml:lang=\"en-US\" "
       "Width=\"816\"><FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"Red\" "
       "Color=\"#FFFF0000\"/></ResourceDictionary></FixedPage.Resources><Path Fill=\"{StaticResource Red}\" "
       "Data=\"F1 M 0,0 L 5,5\"/></FixedPage>",
       "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" xml:lang=\"en-US\" "
       "Width=\"816\"><FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key=\"Red\" "
       "Color=\"#FFFF0000\"/></ResourceDictionary></FixedPage.Resources><Path Fill=\"{StaticResource Red}\" "
       "Data=\"F1 M 0,0 L 5,5\"/>{W}</FixedPage>"},
      {"attribute order as in the source, declarations among the attributes",
       "<FixedPage b=\"2\" xmlns:p=\"urn:p\" a=\"1\" p:c=\"3\" d=\"4\"/>",
       "<FixedPage b=\"2\" xmlns:p=\"urn:p\" a=\"1\" p:c=\"3\" d=\"4\">{W}</FixedPage>"},
      {"declarations on inner elements stay where they were",
       "<FixedPage><Canvas xmlns:mc=\"urn:compat\" mc:Ignorable=\"v\"><Path/></Canvas></FixedPage>",
       "<FixedPage><Canvas xmlns:mc=\"urn:compat\" mc:Ignorable=\"v\"><Path/></Canvas>{W}</FixedPage>"},
      {"ordinary values escaped for a double-quoted attribute",
       "<FixedPage><Path Name=\"a&amp;b\" Data=\"&lt;&gt;&quot;&apos;\"/></FixedPage>",
       "<FixedPage><Path Name=\"a&amp;b\" Data=\"&lt;>&quot;'\"/>{W}</FixedPage>"},
      {"a value quoted with apostrophes in the source",
       "<FixedPage><Path Name='say \"hi\" &amp; go'/></FixedPage>",
       "<FixedPage><Path Name=\"say &quot;hi&quot; &amp; go\"/>{W}</FixedPage>"},
      {"UnicodeString gets the five entities",
       "<FixedPage><Glyphs UnicodeString=\"&amp;&lt;&gt;&quot;&apos;\" Name=\"&gt;&apos;\"/></FixedPage>",
       "<FixedPage><Glyphs UnicodeString=\"&amp;&lt;&gt;&quot;&apos;\" Name=\">'\"/>{W}</FixedPage>"},
      {"UnicodeString holding an entity's own characters is escaped once more",
       "<FixedPage><Glyphs UnicodeString=\"&amp;amp;\"/></FixedPage>",
       "<FixedPage><Glyphs UnicodeString=\"&amp;amp;\"/>{W}</FixedPage>"},
      {"only the exact name UnicodeString takes its rule",
       "<FixedPage xmlns:p=\"urn:p\"><Glyphs unicodestring=\"'&gt;\" p:UnicodeString=\"'&gt;\"/></FixedPage>",
       "<FixedPage xmlns:p=\"urn:p\"><Glyphs unicodestring=\"'>\" p:UnicodeString=\"'>\"/>{W}</FixedPage>"},
      {"braces of a leading escape are kept", "<FixedPage><Glyphs UnicodeString=\"{}{text}\"/></FixedPage>",
       "<FixedPage><Glyphs UnicodeString=\"{}{text}\"/>{W}</FixedPage>"},
      {"tab, line feed and carriage return from references survive",
       "<FixedPage><Path Data=\"1&#9;2&#10;3&#13;4\"/><Glyphs UnicodeString=\"a&#10;b\"/></FixedPage>",
       "<FixedPage><Path Data=\"1&#9;2&#10;3&#13;4\"/><Glyphs UnicodeString=\"a&#10;b\"/>{W}</FixedPage>"},
      {"raw white space in a value is normalised by the reader",
       "<FixedPage><Path Data=\"1\t2\n3\r\n4\"/></FixedPage>", "<FixedPage><Path Data=\"1 2 3 4\"/>{W}</FixedPage>"},
      {"character references resolved", "<FixedPage><Path Name=\"&#x41;&#66;&#x20AC;\"/></FixedPage>",
       "<FixedPage><Path Name=\"AB\xE2\x82\xAC\"/>{W}</FixedPage>"},
      {"text beyond ASCII and outside the basic plane",
       "<FixedPage><Glyphs UnicodeString=\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E \xE6\x97\xA5\"/></FixedPage>",
       "<FixedPage><Glyphs UnicodeString=\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E \xE6\x97\xA5\"/>{W}</FixedPage>"},
      {"an internal entity is expanded and its ampersand escaped",
       "<!DOCTYPE FixedPage [<!ENTITY co \"Copy &#38;#38; paste\">]>"
       "<FixedPage><Glyphs UnicodeString=\"&co;\" Name=\"&co;\"/></FixedPage>",
       "<FixedPage><Glyphs UnicodeString=\"Copy &amp; paste\" Name=\"Copy &amp; paste\"/>{W}</FixedPage>"},
      {"a prefixed page element gets no watermark",
       "<x:FixedPage xmlns:x=\"http://schemas.microsoft.com/xps/2005/06\"><x:Canvas/></x:FixedPage>",
       "<x:FixedPage xmlns:x=\"http://schemas.microsoft.com/xps/2005/06\"><x:Canvas/></x:FixedPage>"},
      {"the page element's name is matched case-sensitively", "<fixedPage><Canvas/></fixedPage>",
       "<fixedPage><Canvas/></fixedPage>"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watermark per case, so PrepareCalls counts only this case's calls.
    CFixedMarkupWatermark watermark(kWatermarkMarkup);
    const PageRewrite rewrite = RewritePage(c.source, &watermark);
    ASSERT_EQ(rewrite.result, S_OK);
    // kDeclaration is a char array, so the addition builds on the std::string WithWatermark
    // returns.
    const std::string expected = kDeclaration + WithWatermark(c.rewritten);
    EXPECT_EQ(rewrite.output, expected);
    const bool watermarked = c.rewritten.find("{W}") != std::string::npos;
    // Watermarked pages prepare the markup exactly once. Pages left without a mark never call the
    // preparation.
    EXPECT_EQ(watermark.PrepareCalls(), watermarked ? 1 : 0);
    // The rewritten page parses, to the very names and values of the source.
    const PageOutline outline = ReadPageOutline(rewrite.output);
    ASSERT_EQ(outline.result, S_OK);
    // The outline compares resolved values, so it passes even where the bytes differ from the
    // source, as with &apos; written as '.
    EXPECT_EQ(outline.lines, ExpectedOutline(c.source, watermarked));
  }
}

TEST_F(PageMarkupHandlerTest, RewritesAUtf16PageAsUtf8) {
  // Declared as UTF-16 and led by the mark Utf16Le writes. The output must still carry the UTF-8
  // declaration: é becomes C3 A9 and € becomes E2 82 AC.
  const std::string source =
      Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<FixedPage Name=\"\u00E9\u20AC\"><Path/></FixedPage>");
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  const PageRewrite rewrite = RewritePage(source, &watermark);
  ASSERT_EQ(rewrite.result, S_OK);
  EXPECT_EQ(rewrite.output, std::string(kDeclaration) + "<FixedPage Name=\"\xC3\xA9\xE2\x82\xAC\"><Path/>" +
                                kWatermark + "</FixedPage>");
}

// The reader gives this handler its element events in UTF-8; any other
// handler gets them in UTF-16, which this handler takes as well. Both must
// write the very same bytes, for every page the re-serialiser's fuzz corpus
// keeps (valid, broken, UTF-16, with references and prefixes) and for a page
// as producers write them. A UTF-16 page with a lone surrogate is refused by
// both.
TEST_F(PageMarkupHandlerTest, Utf8AndUtf16EventsWriteTheSameBytes) {
  // Only these two built-in pages have a fixed expected result. Corpus files are checked only for
  // agreement between the two paths.
  std::vector<std::pair<std::string, std::string>> pages = {
      {"realistic page", RealisticFixedPage()},
      {"lone surrogate", Utf16Le(u"<FixedPage Name=\"a\xD800" u"b\"/>")}};
  // Reads each file in the XPSWM_PAGE_CORPUS directory as raw bytes, keyed by file name.
  for (const auto& entry : std::filesystem::directory_iterator(XPSWM_PAGE_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    pages.emplace_back(entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  }
  // More than two entries means at least one corpus file was read.
  ASSERT_GT(pages.size(), 2u) << "the corpus was not found";
  for (const auto& [name, page] : pages) {
    // A separate watermark per path, so neither rewrite sees the other's preparation.
    CFixedMarkupWatermark utf8Watermark(kWatermarkMarkup);
    CFixedMarkupWatermark utf16Watermark(kWatermarkMarkup);
    const PageRewrite utf8 = RewritePage(page, &utf8Watermark, nullptr, ReaderEvents::Utf8);
    const PageRewrite utf16 = RewritePage(page, &utf16Watermark, nullptr, ReaderEvents::Utf16);
    EXPECT_EQ(utf8.result, utf16.result) << name;
    // EXPECT_TRUE keeps the possibly large or binary outputs out of the failure message, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(utf8.output == utf16.output) << name << ": the two paths wrote different bytes";
    if (name == "realistic page") {
      EXPECT_EQ(utf8.result, S_OK);
    } else if (name == "lone surrogate") {
      // Both paths must refuse the lone surrogate with the parser's error, not write a replacement
      // character.
      EXPECT_EQ(utf8.result, XML_E_PARSE);
    }
  }
}

// A page far larger than the byte buffer, with single values larger than it:
// nothing may be lost, reordered or cut where the buffer is flushed.
TEST_F(PageMarkupHandlerTest, RewritesALargePageWhole) {
  // Every path is an empty-element tag whose double-quoted values need no escaping, so the
  // expected output is the source with the declaration before it and the watermark before the end
  // tag.
  std::string source = "<FixedPage>";
  std::string expected = std::string(kDeclaration) + "<FixedPage>";
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "<Path Data=\"M " + std::to_string(i) + ",0 L 1,1\" Fill=\"#FF000000\"/>";
    source += path;
    expected += path;
  }
  // A single 200000-character value, so one attribute alone has to cross buffer flushes.
  const std::string longData(200000, '1');
  source += "<Path Data=\"" + longData + "\"/>";
  expected += "<Path Data=\"" + longData + "\"/>";
  source += "</FixedPage>";
  expected += std::string(kWatermark) + "</FixedPage>";
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  const PageRewrite rewrite = RewritePage(source, &watermark);
  ASSERT_EQ(rewrite.result, S_OK);
  // EXPECT_TRUE avoids printing outputs of over 300 KB on failure.
  EXPECT_TRUE(rewrite.output == expected) << "the large page came out altered";
}

TEST_F(PageMarkupHandlerTest, FailsThePageThatCannotBeRewritten) {
  const struct {
    const char* name;
    std::string source;
    std::optional<HRESULT> prepareAnswer;  // set: PreparePageMarkup answers this without preparing
    std::u16string watermarkMarkup;
    HRESULT expected;
  } cases[] = {
      {"an empty page", "", {}, kWatermarkMarkup, XML_E_PARSE},
      {"text that is no markup", "page", {}, kWatermarkMarkup, XML_E_PARSE},
      {"an element left open", "<FixedPage><Canvas></FixedPage>", {}, kWatermarkMarkup, XML_E_PARSE},
      {"a page cut short", "<FixedPage><Path Data=\"M 0", {}, kWatermarkMarkup, XML_E_PARSE},
      {"an undeclared prefix", "<FixedPage><p:Path/></FixedPage>", {}, kWatermarkMarkup, XML_E_PARSE},
      {"an attribute given twice", "<FixedPage><Path Data=\"1\" Data=\"2\"/></FixedPage>", {}, kWatermarkMarkup,
       XML_E_PARSE},
      {"an external entity, which is never fetched",
       "<!DOCTYPE FixedPage [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><FixedPage Name=\"&e;\"/>", {},
       kWatermarkMarkup, XML_E_PARSE},
      {"the watermark cannot prepare its markup", "<FixedPage><Path/></FixedPage>", E_OUTOFMEMORY, kWatermarkMarkup,
       E_OUTOFMEMORY},
      {"the watermark prepared nothing", "<FixedPage><Path/></FixedPage>", S_OK, kWatermarkMarkup, E_PENDING},
      {"the watermark's markup does not parse", "<FixedPage><Path/></FixedPage>", {}, u"<Canvas>", E_FAIL},
  };
  // Every case must fail, and none may write the page's end tag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The watermark is built from the case's markup, so "<Canvas>" can test markup that does not
    // parse.
    CFixedMarkupWatermark watermark(c.watermarkMarkup);
    // Without an answer, the watermark prepares its markup normally. E_OUTOFMEMORY must come back
    // unchanged, while S_OK with nothing prepared must turn into E_PENDING.
    if (c.prepareAnswer) watermark.AnswerPrepareWith(*c.prepareAnswer);
    const PageRewrite rewrite = RewritePage(c.source, &watermark);
    // The external entity case must fail with XML_E_PARSE rather than resolve the reference.
    EXPECT_EQ(rewrite.result, c.expected);
    // A page whose watermark did not make it never gets its end tag.
    EXPECT_EQ(rewrite.output.find("</FixedPage>"), std::string::npos);
  }
}

// A page whose bytes did not all reach the stream must not pass for
// complete: the failure of the last block ends the parse.
TEST_F(PageMarkupHandlerTest, FailsWhenThePageCannotBeWritten) {
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  // An explicit fake stream, passed in place of the nullptr the other tests give RewritePage.
  CComPtr<CFakeWriteStream> output = MakeFake<CFakeWriteStream>();
  // Writes are set to fail from index 0 on with E_ACCESSDENIED, and that code must be the
  // rewrite's result.
  output->FailWritesFrom(0, E_ACCESSDENIED);
  const PageRewrite rewrite = RewritePage("<FixedPage><Path/></FixedPage>", &watermark, output);
  EXPECT_EQ(rewrite.result, E_ACCESSDENIED);
}

// A mock of the reader's attribute list. It lives on the stack, and the NiceMock answers AddRef
// and Release with 0, so the handler must not rely on them to keep it.
class MockAttributes : public ISAXAttributes {
 public:
  MOCK_METHOD(HRESULT, QueryInterface, (REFIID, void**), (override));
  MOCK_METHOD(ULONG, AddRef, (), (override));
  MOCK_METHOD(ULONG, Release, (), (override));
  MOCK_METHOD(HRESULT, getLength, (int*), (override));
  MOCK_METHOD(HRESULT, getName, (int, const WCHAR**, int*, const WCHAR**, int*, const WCHAR**, int*), (override));
  MOCK_METHOD(HRESULT, getQName, (int, const WCHAR**, int*), (override));
  MOCK_METHOD(HRESULT, getValue, (int, const WCHAR**, int*), (override));
  MOCK_METHOD(HRESULT, getValueFromQName, (const WCHAR*, int, const WCHAR**, int*), (override));
};

// Fills only the qualified-name outputs and leaves URI and local name untouched. Index 0 gives
// "Data" and 1 gives "Fill". Both names have four characters, hence the fixed length. The index
// must be 0 or 1, matching the count of 2 that getLength reports.
HRESULT AnswerName(int index, const WCHAR**, int*, const WCHAR**, int*, const WCHAR** qName, int* qNameLength) {
  static const char16_t* const kNames[] = {u"Data", u"Fill"};
  *qName = kNames[index];
  *qNameLength = 4;
  return S_OK;
}

// Every index gets the one-character value "v".
HRESULT AnswerValue(int, const WCHAR** value, int* valueLength) {
  *value = u"v";
  *valueLength = 1;
  return S_OK;
}

// An attribute that cannot be read fails its element: the element is not
// written without it, since the page would silently lose markup.
TEST_F(PageMarkupHandlerTest, FailsAnElementWhoseAttributesCannotBeRead) {
  const struct {
    const char* name;
    HRESULT lengthResult;
    int failingNameIndex;   // -1: none
    int failingValueIndex;  // -1: none
  } cases[] = {
      {"the count", E_UNEXPECTED, -1, -1},
      {"the first of two names", S_OK, 0, -1},
      {"the last of two names", S_OK, 1, -1},
      {"the first of two values", S_OK, -1, 0},
      {"the last of two values", S_OK, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::NiceMock<MockAttributes> attributes;
    // The count is set to 2 even when the call fails, so the handler has to go by the returned
    // code rather than the count.
    ON_CALL(attributes, getLength(_)).WillByDefault([&](int* length) {
      *length = 2;
      return c.lengthResult;
    });
    // Defaults for both attributes. The more specific calls below, being declared later, take
    // precedence for the failing index.
    ON_CALL(attributes, getName(_, _, _, _, _, _, _)).WillByDefault(AnswerName);
    ON_CALL(attributes, getValue(_, _, _)).WillByDefault(AnswerValue);
    if (c.failingNameIndex >= 0) {
      ON_CALL(attributes, getName(c.failingNameIndex, _, _, _, _, _, _)).WillByDefault(Return(E_INVALIDARG));
    }
    if (c.failingValueIndex >= 0) {
      ON_CALL(attributes, getValue(c.failingValueIndex, _, _)).WillByDefault(Return(E_INVALIDARG));
    }
    CFixedMarkupWatermark watermark(kWatermarkMarkup);
    CComPtr<CFakeWriteStream> output = MakeFake<CFakeWriteStream>();
    CComPtr<CPageMarkupHandler> handler;
    // CComPtr::Attach adopts the pointer without an extra AddRef.
    handler.Attach(new CPageMarkupHandler(output, &watermark));
    ASSERT_EQ(handler->startDocument(), S_OK);
    // A failed count comes back as it is. Otherwise the E_INVALIDARG of the failing name or value
    // must come back.
    EXPECT_EQ(handler->startElement(u"", 0, u"Path", 4, u"Path", 4, &attributes),
              c.lengthResult != S_OK ? c.lengthResult : E_INVALIDARG);
    // The document still closes cleanly after the failed element.
    EXPECT_EQ(handler->endDocument(), S_OK);
    // Only the declaration may reach the stream: nothing of the failed element's tag or its
    // readable attributes.
    EXPECT_EQ(output->Bytes(), kDeclaration) << "part of the failed element was written";
  }
}

TEST_F(PageMarkupHandlerTest, RefusesToBeBuiltWithoutAStream) {
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  // The constructor must throw before Attach is reached. If it returns instead, ADD_FAILURE
  // records it.
  try {
    CComPtr<CPageMarkupHandler> handler;
    handler.Attach(new CPageMarkupHandler(nullptr, &watermark));
    ADD_FAILURE() << "built without a stream";
  } catch (const CXDException& failure) {
    // The null stream is reported as E_POINTER inside CXDException.
    EXPECT_EQ(failure.GetHResult(), E_POINTER);
  }
}

// A page stamped before loses the canvas of its earlier mark, and only that:
// whatever differs from the exact shape the filter writes is the page's own.
TEST_F(PageMarkupHandlerTest, DropsTheCanvasOfAnEarlierMarkAndNothingElse) {
  // The earlier mark names the second dictionary of the pattern and has a different path geometry
  // from kWatermark. It is still dropped, since the pattern names only dictionaries and the brush
  // key.
  const std::string mark =
      "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_7_8_9.xml\"/></Canvas.Resources>"
      "<Path Data=\"M 0,0 L 0,5 5,5 5,0 z\" Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>";
  const std::string ownPath = "<Path Data=\"M 1,1 L 2,2\" Fill=\"#FF000000\"/>";
  // Replaces the first occurrence. Each call here needs `from` to be present in the text.
  const auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string source;
    bool dropped;
  } cases[] = {
      {"the mark after the page's content", "<FixedPage>" + ownPath + mark + "</FixedPage>", true},
      {"the mark before other content", "<FixedPage>" + mark + ownPath + "</FixedPage>", true},
      {"the mark written with white space and both tags",
       "<FixedPage>\n <Canvas>\n  <Canvas.Resources>\n   <ResourceDictionary Source=\"/QXWatermark_RD_7_8_9.xml\">"
       "</ResourceDictionary>\n  </Canvas.Resources>\n  <Path Fill=\"{StaticResource QXdmWatermarkKey}\" "
       "Data=\"M 0,0 L 0,5 5,5 5,0 z\"></Path>\n </Canvas>\n" + ownPath + "</FixedPage>",
       true},
      {"a dictionary that is not a mark's",
       "<FixedPage>" + replaced(mark, "QXWatermark_RD_7_8_9", "QXWatermark_RD_7_8_10") + ownPath + "</FixedPage>",
       false},
      {"another brush key", "<FixedPage>" + replaced(mark, "QXdmWatermarkKey", "Mine") + ownPath + "</FixedPage>",
       false},
      {"an attribute of the page's own on the canvas",
       "<FixedPage>" + replaced(mark, "<Canvas>", "<Canvas Opacity=\"0.5\">") + ownPath + "</FixedPage>", false},
      {"an attribute of the page's own on the path",
       "<FixedPage>" + replaced(mark, "Data=", "Stroke=\"#FF000000\" Data=") + ownPath + "</FixedPage>", false},
      {"a child of the page's own inside the canvas",
       "<FixedPage>" + replaced(mark, "</Canvas>", ownPath + "</Canvas>") + "</FixedPage>", false},
      {"the canvas inside another canvas", "<FixedPage><Canvas>" + mark + "</Canvas>" + ownPath + "</FixedPage>",
       false},
      {"a canvas cut off after its resources",
       "<FixedPage>" + replaced(mark, mark.substr(mark.find("<Path")), "</Canvas>") + ownPath + "</FixedPage>",
       false},
      {"an empty canvas", "<FixedPage><Canvas/>" + ownPath + "</FixedPage>", false},
  };
  // Every mark must name one of these dictionaries and fill its path with this key. RD_7_8_10 is
  // not listed, so that case keeps its canvas.
  EarlierMarkPattern pattern;
  pattern.dictionaries = {"/QXWatermark_RD_1_2_3.xml", "/QXWatermark_RD_7_8_9.xml"};
  pattern.brushKey = "QXdmWatermarkKey";
  for (const auto& c : cases) {
    // Matching must act the same whichever encoding the reader uses for its events.
    for (const ReaderEvents events : {ReaderEvents::Utf8, ReaderEvents::Utf16}) {
      SCOPED_TRACE(std::string(c.name) + (events == ReaderEvents::Utf8 ? ", UTF-8 events" : ", UTF-16 events"));
      CFixedMarkupWatermark watermark(kWatermarkMarkup);
      const PageRewrite rewrite = RewritePage(c.source, &watermark, nullptr, events, &pattern);
      ASSERT_EQ(rewrite.result, S_OK);
      // A rewrite without the pattern is the reference: where nothing is dropped, the two outputs
      // must be equal byte for byte.
      CFixedMarkupWatermark plainWatermark(kWatermarkMarkup);
      const PageRewrite plain = RewritePage(c.source, &plainWatermark, nullptr, events);
      if (c.dropped) {
        // A mark with white space, both tags and the path's attributes reordered is still
        // recognised. It reports its dictionary once and leaves the new watermark as the page's
        // only mark.
        EXPECT_EQ(rewrite.dropped, std::vector<std::string>{"/QXWatermark_RD_7_8_9.xml"});
        EXPECT_EQ(rewrite.output, std::string(kDeclaration) + "<FixedPage>" + ownPath + kWatermark + "</FixedPage>");
      } else {
        // A mark nested in another canvas, cut short, or carrying anything of the page's own
        // stays.
        EXPECT_TRUE(rewrite.dropped.empty());
        EXPECT_EQ(rewrite.output, plain.output) << "the page's own content came out altered";
      }
    }
  }
}

TEST_F(PageMarkupHandlerTest, TakesEveryEarlierMarkOutAndAddsNoneWithoutAWatermark) {
  // Each mark names a dictionary and fills its path with the pattern's key K.
  const auto markOf = [](const std::string& dictionary) {
    return "<Canvas><Canvas.Resources><ResourceDictionary Source=\"" + dictionary +
           "\"/></Canvas.Resources><Path Data=\"M 0,0 L 9,9\" Fill=\"{StaticResource K}\"/></Canvas>";
  };
  // A copy the page changed keeps naming its dictionary, which must then
  // stay with the page.
  const std::string changed =
      "<Canvas Opacity=\"1\"><Canvas.Resources><ResourceDictionary Source=\"/C.xml\"/></Canvas.Resources></Canvas>";
  // Two unchanged marks, with a path of the page's own between them, and a changed copy that
  // carries an extra attribute and lacks the path.
  const std::string source =
      "<FixedPage>" + markOf("/A.xml") + "<Path Data=\"M 1,1\"/>" + markOf("/B.xml") + changed + "</FixedPage>";
  EarlierMarkPattern pattern;
  pattern.dictionaries = {"/A.xml", "/B.xml", "/C.xml"};
  pattern.brushKey = "K";
  // With no watermark (nullptr), the rewrite only takes marks out and adds none.
  const PageRewrite rewrite = RewritePage(source, nullptr, nullptr, ReaderEvents::Utf8, &pattern);
  ASSERT_EQ(rewrite.result, S_OK);
  EXPECT_EQ(rewrite.output, std::string(kDeclaration) + "<FixedPage><Path Data=\"M 1,1\"/>" + changed + "</FixedPage>");
  // Dropped dictionaries are reported in document order.
  EXPECT_EQ(rewrite.dropped, (std::vector<std::string>{"/A.xml", "/B.xml"}));
  // The changed copy stays in the output, and its dictionary is reported as still named by the
  // page.
  EXPECT_EQ(rewrite.stillNamed, std::vector<std::string>{"/C.xml"});
}

TEST_F(PageMarkupHandlerTest, HoldsTheStreamUntilItGoes) {
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  CComPtr<CFakeWriteStream> output = MakeFake<CFakeWriteStream>();
  {
    CComPtr<CPageMarkupHandler> handler;
    handler.Attach(new CPageMarkupHandler(output, &watermark));
    // Two references: the test's own and the one the handler holds.
    EXPECT_EQ(output->References(), 2u);
    EXPECT_EQ(output->CloseCount(), 0) << "closing the stream is the page flow's business";
  }
  // Releasing the handler gives its reference back, leaving only the test's.
  EXPECT_EQ(output->References(), 1u);
}

}  // namespace
