// Loading a document: from streams and text, white space, the parse error,
// and documents the loader must refuse without harm.

#include <cstdio>
#include <fstream>

#include "platform/com/variant.h"
#include "platform/xml/errors.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

// The HRESULT of load together with the flag it writes.
struct LoadResult {
  HRESULT hr;
  VARIANT_BOOL ok;
};

LoadResult LoadFrom(IXMLDOMDocument2* document, IUnknown* source) {
  // The flag starts at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a load that
  // never writes it fails both kinds of check.
  LoadResult result{E_UNEXPECTED, 1};
  result.hr = document->load(UnknownVariant(source), &result.ok);
  return result;
}

std::string RootName(IXMLDOMDocument2* document) {
  CComPtr<IXMLDOMElement> root;
  if (document->get_documentElement(&root) != S_OK) return "<none>";
  return NameOf(root);
}

// Returns the document's parse error code, which is 0 after a successful load. When reason is
// given, it also receives the error text in UTF-8.
LONG ErrorCode(IXMLDOMDocument2* document, std::string* reason = nullptr) {
  CComPtr<IXMLDOMParseError> error;
  EXPECT_EQ(document->get_parseError(&error), S_OK);
  LONG code = 0;
  EXPECT_EQ(error->get_errorCode(&code), S_OK);
  if (reason) {
    Bstr text;
    EXPECT_EQ(error->get_reason(&text), S_OK);
    *reason = text.Utf8();
  }
  return code;
}

// A little-endian BOM, then each UTF-16 unit with its low byte first. For example '<' (U+003C)
// becomes 3C 00 and the euro sign (U+20AC) becomes AC 20.
std::string Utf16LeWithBom(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : Utf16(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Five thousand items numbered 0 to 4999. The last one's text is "café 4999", which the ManyReads
// row expects.
std::string LargeDocument() {
  std::string xml = "<r>";
  for (int i = 0; i < 5000; ++i) xml += "<item n=\"" + std::to_string(i) + "\">caf\xC3\xA9 " + std::to_string(i) + "</item>";
  return xml + "</r>";
}

// An object that answers IStream and nothing else (not ISequentialStream),
// as single-interface objects do; it reads from the stream it wraps.
class CIStreamOnly final : public CPlatformObject<IStream> {
 public:
  explicit CIStreamOnly(ISequentialStream* bytes) : bytes_(bytes) {}

  // Read is passed through to the wrapped stream, and every other IStream method refuses. A loader
  // that works with this object therefore only ever reads forward.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override { return bytes_->Read(buffer, count, read); }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Commit(DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Revert() override { return STG_E_INVALIDFUNCTION; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG*, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Clone(IStream**) override { return STG_E_INVALIDFUNCTION; }

 private:
  CComPtr<ISequentialStream> bytes_;
};

// Streams of every shape the filter hands the loader: whole, trickled a byte
// at a time (so the encoding probe and multi-byte characters are split),
// UTF-16, larger than one read, and behind an object that answers only
// IStream.
struct StreamCase {
  const char* name;
  std::string bytes;
  // The most bytes ByteStream hands out per Read, so a small value splits the input at fixed
  // points.
  ULONG chunk;
  // Expected text of the last child of r, in UTF-8.
  std::string lastItemText;
  // When true, the loader gets only the CIStreamOnly wrapper, not the byte stream.
  bool onlyIStream = false;
};

class DomLoadStream : public XmlTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(DomLoadStream, LoadsTheWholeStream) {
  const StreamCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  CComPtr<CByteStream> bytes = ByteStream(row.bytes, row.chunk);
  CComPtr<IUnknown> source = bytes.Get();
  // Attach replaces the source with the wrapper. The wrapper's own reference keeps bytes alive for
  // its reads.
  if (row.onlyIStream) source.Attach(new CIStreamOnly(bytes));
  const LoadResult result = LoadFrom(document, source);
  ASSERT_EQ(result.hr, S_OK);
  EXPECT_EQ(result.ok, VARIANT_TRUE);
  EXPECT_EQ(ErrorCode(document), 0);
  EXPECT_EQ(RootName(document), "r");
  // Selects the last child element of r, so the check covers the end of the input.
  CComPtr<IXMLDOMNode> last = SelectOne(document, "/r/*[last()]");
  ASSERT_TRUE(last);
  EXPECT_EQ(TextOf(last), row.lastItemText);
}

// With 1-byte reads, "é" (2 bytes) and the emoji (4 bytes) arrive split across reads. The UTF-16
// row's 3-byte reads split code units at every other boundary. The OnlyIStream row has no XML
// declaration at all.
const StreamCase kStreamCases[] = {
    {"Whole", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>x</a><b>caf\xC3\xA9</b></r>", 1 << 20, "caf\xC3\xA9"},
    {"OneByteAtATime", "<?xml version=\"1.0\"?><r><a>x</a><b>caf\xC3\xA9 \xF0\x9F\x98\x80</b></r>", 1,
     "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    {"Utf16WithBom", Utf16LeWithBom("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><b>\xE2\x82\xAC</b></r>"), 3,
     "\xE2\x82\xAC"},
    {"ManyReads", LargeDocument(), 1 << 20, "caf\xC3\xA9 4999"},
    {"OnlyIStream", "<r><a>x</a><b>caf\xC3\xA9</b></r>", 5, "caf\xC3\xA9", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomLoadStream, ::testing::ValuesIn(kStreamCases), CaseName());

TEST_F(XmlTest, LoadReadsAnIStreamFromItsPosition) {
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const std::string xml = "<t><x/></t>";
  ASSERT_EQ(stream->Write(xml.data(), static_cast<ULONG>(xml.size()), nullptr), S_OK);
  LARGE_INTEGER start{};
  // Writing leaves the position at the end, so the seek back to 0 is what gives the loader the
  // bytes to read.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  const LoadResult result = LoadFrom(document, stream);
  EXPECT_EQ(result.hr, S_OK);
  EXPECT_EQ(RootName(document), "t");
}

// Documents that must not load. Each is loaded over a document that holds
// <kept/>: the failure leaves it as it was and the parse error says why
// and where.
struct RefusedCase {
  const char* name;
  std::string xml;
  const char* reasonPart;
};

// lol0 is "lol" and each further level refers ten times to the one below. &lol9; would therefore
// expand to 10^9 copies of "lol", which is 3×10^9 characters from well under a kilobyte of input.
std::string BillionLaughs() {
  std::string xml = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    xml += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) xml += "&lol" + std::to_string(level - 1) + ";";
    xml += "\">";
  }
  return xml + "]><lolz>&lol9;</lolz>";
}

std::string QuadraticBlowup() {
  // One entity of 100000 characters referenced 100000 times. About 400 KB of input would expand to
  // 10^10 characters.
  std::string xml = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>";
  for (int i = 0; i < 100000; ++i) xml += "&a;";
  return xml + "</r>";
}

class DomRefused : public XmlTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DomRefused, FailsWithAReasonAndKeepsThePreviousContent) {
  const RefusedCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Parse("<kept/>");
  // The same document meets the refused input twice, once through loadXML and once through load
  // over 5-byte reads. The second pass also shows the first failure left <kept/> in place.
  for (const bool fromStream : {false, true}) {
    // Starts true so that VARIANT_FALSE afterwards proves the call wrote the flag.
    VARIANT_BOOL ok = VARIANT_TRUE;
    HRESULT hr;
    if (fromStream) {
      CComPtr<CByteStream> stream = ByteStream(row.xml, 5);
      hr = document->load(UnknownVariant(stream), &ok);
    } else {
      hr = document->loadXML(Bstr(row.xml), &ok);
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    std::string reason;
    EXPECT_EQ(ErrorCode(document, &reason), XML_E_PARSE);
    // reasonPart is a substring. "mpty" and "ntity" leave off the first letter, so both
    // capitalised and lower-case wording match.
    EXPECT_NE(reason.find(row.reasonPart), std::string::npos) << reason;
    EXPECT_NE(reason.find("line "), std::string::npos) << reason;
    EXPECT_EQ(RootName(document), "kept");
  }
}

const RefusedCase kRefusedCases[] = {
    {"MismatchedEndTag", "<a>\n  <b></a>", "mismatch"},
    {"Truncated", "<a><b>", "line 1"},
    {"Empty", "", "mpty"},
    {"TwoRoots", "<a/><b/>", "line 1"},
    {"UndeclaredElementPrefix", "<r><p:x/></r>", "prefix p"},
    {"UndeclaredAttributePrefix", "<r q:a=\"1\"/>", "prefix q"},
    {"AttributeTwiceUnderTwoPrefixes", "<r xmlns:a=\"u\" xmlns:b=\"u\" a:x=\"1\" b:x=\"2\"/>", "redefined"},
    {"BillionLaughs", BillionLaughs(), "ntity"},
    {"QuadraticBlowup", QuadraticBlowup(), "ntity"},
    {"ExternalEntity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>&e;</r>", "External entity 'e'"},
    {"ExternalParameterEntity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/hostname\">]><r/>",
     "External entity 'p'"},
    {"UnparsedEntity", "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY e SYSTEM \"x\" NDATA n>]><r/>",
     "External entity 'e'"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomRefused, ::testing::ValuesIn(kRefusedCases), CaseName());

TEST_F(XmlTest, ParseErrorPointsAtTheLineAndColumn) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(document->loadXML(Bstr(std::string("<a>\n<b>\n</c></a>")), &ok), S_FALSE);
  CComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(document->get_parseError(&error), S_OK);
  LONG line = 0;
  LONG column = 0;
  EXPECT_EQ(error->get_line(&line), S_OK);
  EXPECT_EQ(error->get_linepos(&column), S_OK);
  EXPECT_EQ(line, 3);
  // Only a positive column is required here.
  EXPECT_GT(column, 0);
  // A later successful load clears it.
  EXPECT_EQ(document->loadXML(Bstr(std::string("<a/>")), &ok), S_OK);
  std::string reason;
  EXPECT_EQ(ErrorCode(document, &reason), 0);
  EXPECT_EQ(reason, "");
}

TEST_F(XmlTest, InternalEntitiesWithinBoundsAreExpanded) {
  CComPtr<IXMLDOMDocument2> document =
      Parse("<!DOCTYPE r [<!ENTITY who \"world &amp; more\">]><r a=\"&who;\">hello &who;</r>");
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(&root), S_OK);
  EXPECT_EQ(TextOf(root), "hello world & more");
  EXPECT_EQ(AttributeOf(root, "a"), "world & more");
  // The serialisation stands alone: no document type, entities spelled out.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<r a=\"world &amp; more\">hello world &amp; more</r>\n");
}

// A document type that points at an external subset: the subset is never
// read, so what it declares never reaches the document.
TEST_F(XmlTest, ExternalSubsetIsNeverRead) {
  const std::string path = ::testing::TempDir() + "xml_external_subset.dtd";
  {
    // The inner block closes the file stream, flushing the subset to disk before any document
    // refers to it.
    std::ofstream dtd(path);
    dtd << "<!ENTITY e \"secret\"><!ATTLIST r d CDATA \"defaulted\">";
  }
  CComPtr<IXMLDOMDocument2> document = Parse("<kept/>");
  VARIANT_BOOL ok = VARIANT_FALSE;
  // e is declared only in the external subset. Because the subset is not read, e stays undeclared,
  // the load fails, and "secret" never appears.
  const HRESULT withEntity =
      document->loadXML(Bstr("<!DOCTYPE r SYSTEM \"file://" + path + "\"><r>&e;</r>"), &ok);
  EXPECT_EQ(withEntity, S_FALSE);
  EXPECT_EQ(XmlOf(document).find("secret"), std::string::npos);
  ASSERT_EQ(document->loadXML(Bstr("<!DOCTYPE r SYSTEM \"file://" + path + "\"><r/>"), &ok), S_OK);
  // No d attribute appears, so the subset's default value was not applied either.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<r/>\n");
  // Removes the temporary subset file.
  std::remove(path.c_str());
}

TEST_F(XmlTest, AFailingStreamFailsTheLoadWithItsCode) {
  const HRESULT broken = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  CComPtr<IXMLDOMDocument2> document = Parse("<kept/>");
  CComPtr<CByteStream> stream = ByteStream("<r><a/><b/></r>", 4);
  // The stream is set to give broken partway through the input. The test then expects that code as
  // the load's HRESULT and as the parse error code, with <kept/> still in place.
  stream->FailAfter(8, broken);
  const LoadResult result = LoadFrom(document, stream);
  EXPECT_EQ(result.hr, broken);
  EXPECT_EQ(result.ok, VARIANT_FALSE);
  EXPECT_EQ(ErrorCode(document), broken);
  EXPECT_EQ(RootName(document), "kept");
}

TEST_F(XmlTest, LoadRefusesSourcesThatAreNotStreams) {
  CComPtr<IXMLDOMDocument2> document = Parse("<kept/>");
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr path(std::string("/etc/hostname"));
  // A string, even one naming an existing file, is not accepted as a source.
  EXPECT_EQ(document->load(BstrVariant(path), &ok), E_INVALIDARG);
  EXPECT_EQ(document->load(UnknownVariant(nullptr), &ok), E_INVALIDARG);
  CComPtr<IXMLDOMParseError> notAStream;
  ASSERT_EQ(document->get_parseError(&notAStream), S_OK);
  // An object that is not a stream is refused too. Each refusal leaves <kept/> and writes
  // VARIANT_FALSE to ok.
  EXPECT_EQ(document->load(UnknownVariant(notAStream), &ok), E_INVALIDARG);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // A null flag pointer is reported as E_POINTER rather than E_INVALIDARG.
  EXPECT_EQ(document->load(UnknownVariant(notAStream), nullptr), E_POINTER);
  EXPECT_EQ(RootName(document), "kept");
}

TEST_F(XmlTest, LoadXmlIgnoresTheDeclaredEncodingOfText) {
  // The text is already Unicode; a declaration naming another encoding
  // describes the bytes it once was, not this text.
  CComPtr<IXMLDOMDocument2> document =
      Parse("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\xE2\x82\xAC</r>");
  EXPECT_EQ(TextOf(document), "\xE2\x82\xAC");
  VARIANT_BOOL ok = VARIANT_TRUE;
  // A lone high surrogate (0xD800) followed by '<' is not well-formed UTF-16, so loadXML must
  // refuse it.
  const std::u16string broken = {u'<', u'r', u'>', 0xD800, u'<', u'/', u'r', u'>'};
  EXPECT_EQ(document->loadXML(Bstr(broken), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(ErrorCode(document), XML_E_PARSE);
}

// White space only text nodes are dropped unless preserveWhiteSpace is set
// or xml:space="preserve" is in effect; text with content always stays.
struct WhiteSpaceCase {
  const char* name;
  // Passed to Parse as the preserveWhiteSpace setting.
  bool preserve;
  const char* xpath;
  // Expected number of child nodes of the node selected by xpath.
  LONG children;
};

class DomWhiteSpace : public XmlTest, public ::testing::WithParamInterface<WhiteSpaceCase> {};

TEST_P(DomWhiteSpace, KeepsOrDropsBlankText) {
  const WhiteSpaceCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Parse(
      "<r>\n  <a> </a>\n  <b> x </b>\n  <c xml:space=\"preserve\">\n  <d/>\n  </c>\n</r>", row.preserve);
  CComPtr<IXMLDOMNode> node = SelectOne(document, row.xpath);
  ASSERT_TRUE(node);
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(node->get_childNodes(&children), S_OK);
  // Starts at -1 so a get_length that writes nothing cannot match any expected count.
  LONG length = -1;
  EXPECT_EQ(children->get_length(&length), S_OK);
  EXPECT_EQ(length, row.children);
}

const WhiteSpaceCase kWhiteSpaceCases[] = {
    {"DroppedBetweenElements", false, "/r", 3},
    {"DroppedAsOnlyContent", false, "/r/a", 0},
    {"ContentKept", false, "/r/b", 1},
    {"PreservedBySpaceAttribute", false, "/r/c", 3},
    {"PreservedBetweenElements", true, "/r", 7},
    {"PreservedAsOnlyContent", true, "/r/a", 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomWhiteSpace, ::testing::ValuesIn(kWhiteSpaceCases), CaseName());

TEST_F(XmlTest, PreserveWhiteSpaceIsReadBack) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  VARIANT_BOOL preserve = VARIANT_TRUE;
  EXPECT_EQ(document->get_preserveWhiteSpace(&preserve), S_OK);
  // A new document does not preserve white space until told to.
  EXPECT_EQ(preserve, VARIANT_FALSE);
  EXPECT_EQ(document->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
  EXPECT_EQ(document->get_preserveWhiteSpace(&preserve), S_OK);
  EXPECT_EQ(preserve, VARIANT_TRUE);
}

}  // namespace
}  // namespace xmltest
