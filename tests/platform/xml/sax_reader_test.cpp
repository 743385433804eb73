// The event reader: events in document order with resolved namespaces,
// attributes as written (declarations among them, values decoded), chunked
// and re-encoded input, and every way a parse ends early.

#include <cstdio>
#include <fstream>
#include <tuple>

#include "platform/com/variant.h"
#include "platform/xml/errors.h"
#include "platform/xml/sax_utf8.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

// Wraps the pointer and length that every event hands over as a view of exactly that many UTF-16
// units and converts it to UTF-8, so nothing relies on a terminator; the two checks catch a null
// pointer or a negative length before the conversion.
std::string Text(const WCHAR* chars, int length) {
  EXPECT_NE(chars, nullptr);
  EXPECT_GE(length, 0);
  return Utf8(std::u16string_view(chars, static_cast<std::size_t>(length)));
}

// Records every event as a line of text; fails the event numbered failAt
// (from 0) with failure.
class CRecordingHandler final : public CPlatformObject<ISAXContentHandler> {
 public:
  std::vector<std::string> events;
  // The maximum size_t, so Counted never matches it in any realistic parse and no event fails
  // unless a test sets it.
  std::size_t failAt = static_cast<std::size_t>(-1);
  // Returned only by the call whose number equals failAt; every other call returns S_OK.
  HRESULT failure = S_OK;
  // Held by reference so the test can still call it after parse returns and check that it then
  // answers E_UNEXPECTED.
  CComPtr<ISAXLocator> locator;
  std::vector<std::string> positions;  // line:column at each start tag

  // Not counted as an event: it calls neither Record nor Counted, so failAt numbering starts at
  // startDocument.
  HRESULT putDocumentLocator(ISAXLocator* given) override {
    locator = given;
    return S_OK;
  }
  HRESULT startDocument() override { return Record("startDocument"); }
  HRESULT endDocument() override { return Record("endDocument"); }
  // The default namespace arrives with an empty prefix, which records as "startPrefix =F".
  HRESULT startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri, int uriLength) override {
    return Record("startPrefix " + Text(prefix, prefixLength) + "=" + Text(uri, uriLength));
  }
  HRESULT endPrefixMapping(const WCHAR* prefix, int prefixLength) override {
    return Record("endPrefix " + Text(prefix, prefixLength));
  }
  HRESULT startElement(const WCHAR* uri, int uriLength, const WCHAR* local, int localLength, const WCHAR* qName,
                       int qNameLength, ISAXAttributes* attributes) override {
    // Each start tag becomes "start {uri}local qName", followed by every attribute as
    // qName=[value] in the order getName indexes them.
    std::string line = "start {" + Text(uri, uriLength) + "}" + Text(local, localLength) + " " +
                       Text(qName, qNameLength);
    int count = 0;
    EXPECT_EQ(attributes->getLength(&count), S_OK);
    for (int i = 0; i < count; ++i) {
      const WCHAR* name = nullptr;
      const WCHAR* value = nullptr;
      int nameLength = 0;
      int valueLength = 0;
      // Null is passed for the namespace and local-name outputs, so the reader must accept a
      // request for the qualified name alone.
      EXPECT_EQ(attributes->getName(i, nullptr, nullptr, nullptr, nullptr, &name, &nameLength), S_OK);
      EXPECT_EQ(attributes->getValue(i, &value, &valueLength), S_OK);
      line += " " + Text(name, nameLength) + "=[" + Text(value, valueLength) + "]";
    }
    // A position is taken only when the reader supplied a locator, and is kept apart from events
    // so the event lists stay free of positions.
    if (locator) {
      int lineNumber = 0;
      int column = 0;
      EXPECT_EQ(locator->getLineNumber(&lineNumber), S_OK);
      EXPECT_EQ(locator->getColumnNumber(&column), S_OK);
      positions.push_back(std::to_string(lineNumber) + ":" + std::to_string(column));
    }
    return Record(line);
  }
  HRESULT endElement(const WCHAR* uri, int uriLength, const WCHAR* local, int localLength, const WCHAR* qName,
                     int qNameLength) override {
    return Record("end {" + Text(uri, uriLength) + "}" + Text(local, localLength) + " " + Text(qName, qNameLength));
  }
  HRESULT characters(const WCHAR* chars, int length) override {
    // One run of text may arrive in pieces; join them.
    const std::string piece = Text(chars, length);
    // Appends only while the previous event was also characters; Record clears the flag, so text
    // split by an element or processing instruction stays on separate lines. Each piece still
    // counts through Counted, so failAt counts calls, not runs.
    if (!events.empty() && events.back().rfind("chars ", 0) == 0 && lastWasCharacters_) {
      events.back() += piece;
      return Counted();
    }
    // Set so the next piece of this run is appended to this line instead of starting a new one.
    lastWasCharacters_ = true;
    events.push_back("chars " + piece);
    return Counted();
  }
  HRESULT ignorableWhitespace(const WCHAR* chars, int length) override {
    return Record("whitespace " + Text(chars, length));
  }
  HRESULT processingInstruction(const WCHAR* target, int targetLength, const WCHAR* data, int dataLength) override {
    return Record("pi " + Text(target, targetLength) + " " + Text(data, dataLength));
  }
  HRESULT skippedEntity(const WCHAR* name, int nameLength) override {
    return Record("skipped " + Text(name, nameLength));
  }

 private:
  // Pushes the line before counting, so a failing event still appears in events; this is why
  // eventsSeen is failAt plus one.
  HRESULT Record(std::string line) {
    lastWasCharacters_ = false;
    events.push_back(std::move(line));
    return Counted();
  }
  // Compares before incrementing: the first counted call is number 0, so failAt 0 fails
  // startDocument.
  HRESULT Counted() { return calls_++ == failAt ? failure : S_OK; }

  std::size_t calls_ = 0;
  bool lastWasCharacters_ = false;
};

// Attach takes over the fresh object without adding a reference, so the returned pointer owns the
// handler.
CComPtr<CRecordingHandler> NewHandler() {
  CComPtr<CRecordingHandler> handler;
  handler.Attach(new CRecordingHandler());
  return handler;
}

// The default chunk of 1 << 20 bytes (1048576) reads every small page in one read. The content
// handler is replaced on each call, so one reader serves several parses.
HRESULT ParseWith(ISAXXMLReader* reader, CRecordingHandler* handler, const std::string& bytes,
                  ULONG chunk = 1 << 20) {
  EXPECT_EQ(reader->putContentHandler(handler), S_OK);
  CComPtr<CByteStream> stream = ByteStream(bytes, chunk);
  return reader->parse(UnknownVariant(stream));
}

using Events = std::vector<std::string>;

TEST_F(XmlTest, EventsArriveInDocumentOrderWithResolvedNames) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  const std::string page =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<FixedPage Width=\"816\" xmlns=\"F\" xmlns:x=\"X\" xml:lang=\"en\">\n"
      "<?render fast?><x:Canvas x:Key=\"k\"><Path/></x:Canvas>tail</FixedPage>\n";
  EXPECT_EQ(ParseWith(reader, handler, page), S_OK);
  // Prefix mappings come in declaration order before the element that declares them and end after
  // its end tag. The declarations also stay among the attributes, and the newline after the start
  // tag is delivered as text.
  const Events expected = {
      "startDocument",
      "startPrefix =F",
      "startPrefix x=X",
      "start {F}FixedPage FixedPage Width=[816] xmlns=[F] xmlns:x=[X] xml:lang=[en]",
      "chars \n",
      "pi render fast",
      "start {X}Canvas x:Canvas x:Key=[k]",
      "start {F}Path Path",
      "end {F}Path Path",
      "end {X}Canvas x:Canvas",
      "chars tail",
      "end {F}FixedPage FixedPage",
      "endPrefix ",
      "endPrefix x",
      "endDocument",
  };
  EXPECT_EQ(handler->events, expected);
  // Columns are 1-based at each start tag's '<': "<?render fast?>" is 15 characters, so x:Canvas
  // starts at 16, and "<x:Canvas x:Key=\"k\">" is 20 more, putting Path at 36.
  EXPECT_EQ(handler->positions, (Events{"2:1", "3:16", "3:36"}));
  // The locator is only good during the parse.
  int line = 0;
  EXPECT_EQ(handler->locator->getLineNumber(&line), E_UNEXPECTED);
}

TEST_F(XmlTest, AttributesKeepSourceOrderAndDecodedValues) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  const std::string xml =
      "<Glyphs z=\"last&amp;first\" UnicodeString=\"&lt;&#x41;&#66;&quot;&apos;&gt;\" xmlns:p=\"P\""
      " p:a=\"line1\nline2\ttab\" b='&#10;kept'/>";
  EXPECT_EQ(ParseWith(reader, handler, xml), S_OK);
  // startDocument and the p prefix mapping come first, so index 2 is the Glyphs start tag; this
  // guards the index.
  ASSERT_GE(handler->events.size(), 3u);
  // References are decoded (&#x41; to A, &#66; to B). A literal newline and tab in a value become
  // spaces, while the reference &#10; keeps a newline. Order is the source order, so z stays
  // first.
  EXPECT_EQ(handler->events[2],
            "start {}Glyphs Glyphs z=[last&first] UnicodeString=[<AB\"'>] xmlns:p=[P] p:a=[line1 line2 tab] "
            "b=[\nkept]");
}

// The attribute object hands out namespaces and local names too.
class CAttributeProbe final : public CAcceptingHandler {
 public:
  // Each attribute as "{namespace}local qName".
  std::vector<std::string> names;
  std::string byQName;
  // Both codes are stored for the test body to check, because startElement's own return would
  // steer the parse.
  HRESULT lookupOfMissing = S_OK;
  HRESULT outOfRange = S_OK;

  // Ignores the element's names; only the attribute object is probed.
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes* attributes) override {
    int count = 0;
    attributes->getLength(&count);
    for (int i = 0; i < count; ++i) {
      const WCHAR* uri = nullptr;
      const WCHAR* local = nullptr;
      const WCHAR* qName = nullptr;
      int uriLength = 0;
      int localLength = 0;
      int qNameLength = 0;
      EXPECT_EQ(attributes->getName(i, &uri, &uriLength, &local, &localLength, &qName, &qNameLength), S_OK);
      names.push_back("{" + Text(uri, uriLength) + "}" + Text(local, localLength) + " " + Text(qName, qNameLength));
    }
    const WCHAR* value = nullptr;
    int length = 0;
    // The lookup gives the qualified name with an explicit length of 3 units.
    EXPECT_EQ(attributes->getValueFromQName(u"q:b", 3, &value, &length), S_OK);
    byQName = Text(value, length);
    lookupOfMissing = attributes->getValueFromQName(u"zz", 2, &value, &length);
    // Index count is one past the last attribute.
    outOfRange = attributes->getQName(count, &value, &length);
    return S_OK;
  }
};

TEST_F(XmlTest, AttributeNamesAreResolved) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CAttributeProbe> probe;
  probe.Attach(new CAttributeProbe());
  ASSERT_EQ(reader->putContentHandler(probe), S_OK);
  CComPtr<CByteStream> stream = ByteStream("<e xmlns=\"D\" a=\"1\" xmlns:q=\"Q\" q:b=\"2\" xml:space=\"preserve\"/>");
  EXPECT_EQ(reader->parse(UnknownVariant(stream)), S_OK);
  // Declarations carry no namespace: the default one has local name xmlns, and a prefixed one has
  // its prefix as local name. The unprefixed a also has none even under a default namespace, and
  // xml:space resolves without any declaration.
  EXPECT_EQ(probe->names, (Events{"{}xmlns xmlns", "{}a a", "{}q xmlns:q", "{Q}b q:b",
                                  "{http://www.w3.org/XML/1998/namespace}space xml:space"}));
  EXPECT_EQ(probe->byQName, "2");
  EXPECT_EQ(probe->lookupOfMissing, E_INVALIDARG);
  EXPECT_EQ(probe->outOfRange, E_INVALIDARG);
}

// A handler that takes element and text events in UTF-8 gets them so, with
// the same names, namespaces and values, and none of them in UTF-16; the
// other events still come in UTF-16.
class CUtf8Probe final : public CAcceptingHandler, public ISAXUtf8ContentHandler {
 public:
  Events events;

  // Answers the UTF-8 interface itself, adding a reference as COM requires before returning
  // success; any other interface is left to CAcceptingHandler.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (IsEqualGUID(riid, IID_ISAXUtf8ContentHandler)) {
      *object = static_cast<ISAXUtf8ContentHandler*>(this);
      AddRef();
      return S_OK;
    }
    return CAcceptingHandler::QueryInterface(riid, object);
  }
  // Both bases need the reference methods; forwarding both to CAcceptingHandler keeps a single
  // count for the object.
  ULONG AddRef() override { return CAcceptingHandler::AddRef(); }
  ULONG Release() override { return CAcceptingHandler::Release(); }

  // Prefix mappings stay on the UTF-16 interface and are recorded, because the expected events
  // include them.
  HRESULT startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri, int uriLength) override {
    events.push_back("startPrefix " + Text(prefix, prefixLength) + "=" + Text(uri, uriLength));
    return S_OK;
  }
  HRESULT endPrefixMapping(const WCHAR* prefix, int prefixLength) override {
    events.push_back("endPrefix " + Text(prefix, prefixLength));
    return S_OK;
  }
  // Any UTF-16 element or text call leaves a marker line that cannot match the expected events.
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    return Utf16Event();
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return Utf16Event(); }
  HRESULT characters(const WCHAR*, int) override { return Utf16Event(); }

  // Same layout as CRecordingHandler's start line, but each attribute also shows its namespace and
  // local name, read straight from the UTF-8 views.
  HRESULT startElementUtf8(const SaxUtf8Name& name, std::span<const SaxUtf8Attribute> attributes) override {
    std::string line = "start " + Names(name.namespaceUri, name.localName, name.qName);
    for (const SaxUtf8Attribute& attribute : attributes) {
      line += " " + Names(attribute.namespaceUri, attribute.localName, attribute.qName) + "=[" +
              std::string(attribute.value) + "]";
    }
    events.push_back(line);
    return S_OK;
  }
  HRESULT endElementUtf8(const SaxUtf8Name& name) override {
    events.push_back("end " + Names(name.namespaceUri, name.localName, name.qName));
    return S_OK;
  }
  HRESULT charactersUtf8(std::string_view chars) override {
    // Joins with the previous line whenever that line is text. No flag is needed because element
    // events here never start with "chars ".
    if (events.empty() || events.back().rfind("chars ", 0) != 0) events.push_back("chars ");
    events.back() += chars;
    return S_OK;
  }

 private:
  static std::string Names(std::string_view uri, std::string_view local, std::string_view qName) {
    return "{" + std::string(uri) + "}" + std::string(local) + " " + std::string(qName);
  }
  HRESULT Utf16Event() {
    events.push_back("an element or text event in UTF-16");
    return S_OK;
  }
};

TEST_F(XmlTest, AHandlerThatTakesUtf8GetsItsEventsInUtf8) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CUtf8Probe> probe;
  probe.Attach(new CUtf8Probe());
  ASSERT_EQ(reader->putContentHandler(probe), S_OK);
  // The stream hands over 5 bytes per read, so text and names arrive in pieces that the reader
  // must join.
  CComPtr<CByteStream> stream = ByteStream(
      "<p:e xmlns=\"D\" a=\"caf\xC3\xA9 &amp;\" xmlns:p=\"P\" p:b=\"2\" xml:space=\"preserve\">"
      "x&lt;<f q=\"1\"/></p:e>",
      5);
  EXPECT_EQ(reader->parse(UnknownVariant(stream)), S_OK);
  // The value keeps é as its two UTF-8 bytes, and &amp; becomes &. "x&lt;" reaches the handler as
  // the single run "x<".
  EXPECT_EQ(probe->events,
            (Events{"startPrefix =D", "startPrefix p=P",
                    "start {P}e p:e {}xmlns xmlns=[D] {}a a=[caf\xC3\xA9 &] {}p xmlns:p=[P] {P}b p:b=[2] "
                    "{http://www.w3.org/XML/1998/namespace}space xml:space=[preserve]",
                    "chars x<", "start {D}f f {}q q=[1]", "end {D}f f", "end {P}e p:e", "endPrefix ",
                    "endPrefix p"}));
}

// The same page fed whole, a byte at a time (multi-byte characters split
// across reads), in UTF-16, and larger than one read gives the same events.
TEST_F(XmlTest, ChunkingAndEncodingDoNotChangeTheEvents) {
  std::string page = "<p xmlns=\"F\">";
  // Each value holds a two-byte and a four-byte UTF-8 character; the latter becomes a surrogate
  // pair in UTF-16.
  for (int i = 0; i < 3000; ++i) page += "<g u=\"caf\xC3\xA9 \xF0\x9F\x98\x80 " + std::to_string(i) + "\"/>";
  page += "</p>";
  // A little-endian byte-order mark, then each unit low byte first.
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : Utf16(page)) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> whole = NewHandler();
  ASSERT_EQ(ParseWith(reader, whole, page), S_OK);
  // Two events per g element (3000 × 2 = 6000), plus startDocument, the prefix mapping, p's start
  // and end, its endPrefix and endDocument: 6006.
  ASSERT_EQ(whole->events.size(), 3000u * 2 + 6);
  for (const auto& [name, bytes, chunk] :
       {std::tuple<const char*, std::string, ULONG>{"trickled", page, 1}, {"utf16", utf16, 4099}}) {
    CComPtr<CRecordingHandler> handler = NewHandler();
    EXPECT_EQ(ParseWith(reader, handler, bytes, chunk), S_OK) << name;
    EXPECT_EQ(handler->events, whole->events) << name;
  }
}

// A failure returned by any event ends the parse at once and becomes its
// result.
struct HandlerFailureCase {
  const char* name;
  std::size_t failAt;  // event number, from 0
  // Lines recorded by the end, the failing event included.
  std::size_t eventsSeen;
};

class SaxHandlerFailure : public XmlTest, public ::testing::WithParamInterface<HandlerFailureCase> {};

TEST_P(SaxHandlerFailure, EndsTheParseWithTheHandlersResult) {
  const HandlerFailureCase& row = GetParam();
  // A code the test builds itself, so matching it proves the result is the handler's and not one
  // of the reader's own.
  const HRESULT failure = HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER + 1000);
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  handler->failAt = row.failAt;
  handler->failure = failure;
  // For this page the counted events run: 0 startDocument, 1 startPrefix p, 2 start a, 3 start
  // p:b, 4 chars text, 5 end p:b.
  EXPECT_EQ(ParseWith(reader, handler, "<a xmlns:p=\"P\"><p:b>text</p:b><c/></a>"), failure);
  EXPECT_EQ(handler->events.size(), row.eventsSeen);
  EXPECT_NE(handler->events.back(), "endDocument");
}

const HandlerFailureCase kHandlerFailures[] = {
    {"StartDocument", 0, 1},      {"StartPrefixMapping", 1, 2}, {"FirstStartElement", 2, 3},
    {"SecondStartElement", 3, 4}, {"Characters", 4, 5},         {"EndElement", 5, 6},
};
INSTANTIATE_TEST_SUITE_P(Rows, SaxHandlerFailure, ::testing::ValuesIn(kHandlerFailures), CaseName());

// Event 3 is endDocument (after startDocument, start a, end a). Its failure is still the result
// though the document was complete.
TEST_F(XmlTest, EndDocumentFailureIsTheResult) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  handler->failAt = 3;
  handler->failure = E_ACCESSDENIED;
  EXPECT_EQ(ParseWith(reader, handler, "<a/>"), E_ACCESSDENIED);
  EXPECT_EQ(handler->events, (Events{"startDocument", "start {}a a", "end {}a a", "endDocument"}));
}

// Documents the reader refuses: the parse fails with XML_E_PARSE and the
// handler never hears endDocument.
struct RefusedPage {
  const char* name;
  std::string xml;
};

// l0 is "lol", and each later level holds ten references to the one before. &l9; would expand to
// 10^9 copies, 3×10^9 characters, used in both an attribute and the content.
std::string LaughsPage() {
  std::string xml = "<!DOCTYPE p [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    xml += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) xml += "&l" + std::to_string(level - 1) + ";";
    xml += "\">";
  }
  return xml + "]><p a=\"&l9;\">&l9;</p>";
}

// Text in UTF-16 with a byte-order mark; units written as given, so that a
// surrogate may stand alone.
std::string Utf16Page(std::u16string_view units, bool bigEndian = false) {
  // FF FE marks little-endian and FE FF big-endian; each unit is then written in that byte order.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Enough prefixed attributes that duplicates are found by sorting; with
// duplicate, the last one names the first again under another prefix.
std::string ManyPrefixedAttributes(bool duplicate) {
  // Both prefixes bind the same namespace U, so p:x0 and q:x0 name the same attribute.
  std::string xml = "<a xmlns:p=\"U\" xmlns:q=\"U\"";
  for (int i = 0; i < 40; ++i) xml += " p:x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  // With duplicate the last attribute repeats {U}x0; without it, q:y is a new name.
  return xml + (duplicate ? " q:x0=\"again\"/>" : " q:y=\"other\"/>");
}

class SaxRefused : public XmlTest, public ::testing::WithParamInterface<RefusedPage> {};

TEST_P(SaxRefused, FailsTheParse) {
  const RefusedPage& row = GetParam();
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  // 64-byte reads put the fault in a later read for the longer pages.
  EXPECT_EQ(ParseWith(reader, handler, row.xml, 64), XML_E_PARSE);
  // Every row, "Empty" included, must deliver at least one event before the failure.
  ASSERT_FALSE(handler->events.empty());
  EXPECT_NE(handler->events.back(), "endDocument");
  // The reader is fine for the next page.
  CComPtr<CRecordingHandler> next = NewHandler();
  // A refused page must leave nothing behind that spoils the next parse on the same reader.
  EXPECT_EQ(ParseWith(reader, next, "<ok/>"), S_OK);
}

const RefusedPage kRefusedPages[] = {
    {"MismatchedTags", "<a><b></a></b>"},
    {"Truncated", "<a><b>"},
    {"Empty", ""},
    {"TextAfterRoot", "<a/>junk"},
    {"UndeclaredElementPrefix", "<a><p:b/></a>"},
    {"UndeclaredAttributePrefix", "<a p:x=\"1\"/>"},
    {"DeclarationOutOfScope", "<a><b xmlns:p=\"P\"/><p:c/></a>"},
    {"AttributeTwiceUnderTwoPrefixes", "<a xmlns:p=\"U\" xmlns:q=\"U\" p:x=\"1\" q:x=\"2\"/>"},
    {"EmptyPrefixedDeclaration", "<a xmlns:p=\"\"/>"},
    {"RebindXmlPrefix", "<a xmlns:xml=\"other\"/>"},
    {"BillionLaughs", LaughsPage()},
    {"ExternalEntity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>"},
    {"AttributeTwiceAmongManyPrefixed", ManyPrefixedAttributes(true)},
    // Ill-formed UTF-16 is refused, never read as some other text.
    {"LoneHighSurrogateInValue", Utf16Page(u"<a v=\"a\xD800" u"b\"/>")},
    {"LoneHighSurrogateBigEndian", Utf16Page(u"<a v=\"a\xD800" u"b\"/>", true)},
    {"LoneHighSurrogateInText", Utf16Page(u"<a>a\xDBFF" u"b</a>")},
    {"HighSurrogateBeforeAPair", Utf16Page(u"<a>\xD800\xD83D\xDE00</a>")},
    {"LoneLowSurrogate", Utf16Page(u"<a>\xDC00</a>")},
    {"HighSurrogateAtTheEnd", Utf16Page(u"<a/>\xD800")},
    {"LoneHighSurrogateWithoutByteOrderMark", Utf16Page(u"<a>\xD800" u"b</a>").substr(2)},
};
INSTANTIATE_TEST_SUITE_P(Rows, SaxRefused, ::testing::ValuesIn(kRefusedPages), CaseName());

// The counterpart of AttributeTwiceAmongManyPrefixed: the same 40 attributes with a new last name
// must pass.
TEST_F(XmlTest, ManyPrefixedAttributesWithDistinctNamesAreAccepted) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  EXPECT_EQ(ParseWith(reader, handler, ManyPrefixedAttributes(false)), S_OK);
}

TEST_F(XmlTest, InternalEntitiesAreExpandedForTheHandler) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  // The entity's &amp; is expanded too, so both the attribute and the text read "wide & far".
  EXPECT_EQ(ParseWith(reader, handler, "<!DOCTYPE a [<!ENTITY w \"wide &amp; far\">]><a v=\"&w;\">&w;</a>"), S_OK);
  EXPECT_EQ(handler->events,
            (Events{"startDocument", "start {}a a v=[wide & far]", "chars wide & far", "end {}a a", "endDocument"}));
}

// The external subset is never read: an entity it would declare is
// reported as skipped, and its text never reaches the handler.
TEST_F(XmlTest, ExternalSubsetIsNeverRead) {
  const std::string path = ::testing::TempDir() + "sax_external_subset.dtd";
  {
    // The inner scope closes the file, so its contents are written before the parse.
    std::ofstream dtd(path);
    dtd << "<!ENTITY e \"secret\">";
  }
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  EXPECT_EQ(ParseWith(reader, handler, "<!DOCTYPE a SYSTEM \"file://" + path + "\"><a>&e;</a>"), S_OK);
  // e is declared only in the external file, so its reference is reported as skipped and "secret"
  // never appears.
  EXPECT_EQ(handler->events,
            (Events{"startDocument", "start {}a a", "skipped e", "end {}a a", "endDocument"}));
  std::remove(path.c_str());
}

TEST_F(XmlTest, AFailingStreamEndsTheParseWithItsCode) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingHandler> handler = NewHandler();
  ASSERT_EQ(reader->putContentHandler(handler), S_OK);
  // The result must be the stream's code, not XML_E_PARSE.
  CComPtr<CByteStream> stream = ByteStream("<a><b/><c/></a>", 4);
  stream->FailAfter(6, E_ACCESSDENIED);
  EXPECT_EQ(reader->parse(UnknownVariant(stream)), E_ACCESSDENIED);
  EXPECT_NE(handler->events.back(), "endDocument");
}

TEST_F(XmlTest, ParseChecksItsArguments) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CByteStream> stream = ByteStream("<a/>");
  // Without a content handler, parse answers E_FAIL and getContentHandler answers S_FALSE.
  EXPECT_EQ(reader->parse(UnknownVariant(stream)), E_FAIL);  // no handler yet
  CComPtr<ISAXContentHandler> none;
  EXPECT_EQ(reader->getContentHandler(&none), S_FALSE);
  CComPtr<CRecordingHandler> handler = NewHandler();
  ASSERT_EQ(reader->putContentHandler(handler), S_OK);
  CComPtr<ISAXContentHandler> held;
  EXPECT_EQ(reader->getContentHandler(&held), S_OK);
  // The reader hands back the very object it was given.
  EXPECT_EQ(held.Get(), static_cast<ISAXContentHandler*>(handler.Get()));
  Bstr text(std::string("<a/>"));
  // A string variant, a null unknown and a non-stream object are all refused with E_INVALIDARG.
  EXPECT_EQ(reader->parse(BstrVariant(text)), E_INVALIDARG);
  EXPECT_EQ(reader->parse(UnknownVariant(nullptr)), E_INVALIDARG);
  EXPECT_EQ(reader->parse(UnknownVariant(handler)), E_INVALIDARG);  // not a stream
  // None of the refused calls delivered an event.
  EXPECT_TRUE(handler->events.empty());
}

}  // namespace
}  // namespace xmltest
