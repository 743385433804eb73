// The event reader's error handler: a document that fails to parse is
// reported once, with the reader's message and the fault's position; a
// failure that is not the document's (a handler event, the stream) is not.

#include "platform/xml/errors.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

// Records every fatalError as "line:column: message" and its code.
class CRecordingErrorHandler final : public CPlatformObject<ISAXErrorHandler> {
 public:
  std::vector<std::string> faults;
  std::vector<HRESULT> codes;

  HRESULT fatalError(ISAXLocator* locator, const WCHAR* message, HRESULT errorCode) override {
    int line = 0;
    int column = 0;
    EXPECT_EQ(locator->getLineNumber(&line), S_OK);
    EXPECT_EQ(locator->getColumnNumber(&column), S_OK);
    faults.push_back(std::to_string(line) + ":" + std::to_string(column) + ": " + Utf8(message));
    codes.push_back(errorCode);
    return E_FAIL;  // must not change what parse returns
  }
};

// Fails its start tags with failure.
class CFailingHandler final : public CAcceptingHandler {
 public:
  HRESULT failure = E_ACCESSDENIED;
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    return failure;
  }
};

HRESULT Parse(ISAXXMLReader* reader, ISAXContentHandler* handler, ISAXErrorHandler* errors, const std::string& xml) {
  EXPECT_EQ(reader->putContentHandler(handler), S_OK);
  EXPECT_EQ(reader->putErrorHandler(errors), S_OK);
  CComPtr<CByteStream> stream = ByteStream(xml, 7);
  return reader->parse(UnknownVariant(stream));
}

struct FaultCase {
  const char* name;
  std::string xml;
  const char* fault;  // "line:column: message"
};

class SaxFault : public XmlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SaxFault, IsReportedOnceWithItsPosition) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CAcceptingHandler> handler;
  handler.Attach(new CAcceptingHandler());
  CComPtr<CRecordingErrorHandler> errors;
  errors.Attach(new CRecordingErrorHandler());
  EXPECT_EQ(Parse(reader, handler, errors, GetParam().xml), XML_E_PARSE);
  EXPECT_EQ(errors->faults, std::vector<std::string>{GetParam().fault});
  EXPECT_EQ(errors->codes, std::vector<HRESULT>{XML_E_PARSE});
}

const FaultCase kFaults[] = {
    {"InvalidToken", "<a>\n  <b c=1/>\n</a>", "2:8: not well-formed (invalid token)"},
    {"MismatchedTag", "<a><b></a>", "1:9: mismatched tag"},
    {"Truncated", "<a>\n<b>", "2:4: no element found"},
    {"BrokenUtf8", "<a>\xC3\x28</a>", "1:4: not well-formed (invalid token)"},
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"bogus\"?><a/>", "1:31: unknown encoding"},
    {"UnboundElementPrefix", "<a>\n <p:b/></a>", "2:2: unbound prefix"},
    {"UnboundAttributePrefix", "<a p:x=\"1\"/>", "1:1: unbound prefix"},
    {"AttributeTwiceUnderTwoPrefixes", "<a xmlns:p=\"U\" xmlns:q=\"U\" p:x=\"1\" q:x=\"2\"/>", "1:1: duplicate attribute"},
    {"RebindXmlPrefix", "<a xmlns:xml=\"other\"/>", "1:1: namespace declaration not allowed"},
    // expat reports a declaration where it ends.
    {"ExternalEntity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a/>",
     "1:54: external entity declared"},
    // "<a>a", a high surrogate without its pair, "b</a>", in UTF-16LE.
    {"LoneSurrogateInUtf16", std::string("\xFF\xFE<\0a\0>\0a\0\x00\xD8" "b\0<\0/\0a\0>\0", 22),
     "1:5: unpaired surrogate U+D800 in UTF-16 text"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SaxFault, ::testing::ValuesIn(kFaults), CaseName());

TEST_F(XmlTest, FailuresThatAreNotTheDocumentsAreNotReported) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CRecordingErrorHandler> errors;
  errors.Attach(new CRecordingErrorHandler());
  CComPtr<CFailingHandler> failing;
  failing.Attach(new CFailingHandler());
  EXPECT_EQ(Parse(reader, failing, errors, "<a/>"), E_ACCESSDENIED);
  // A handler may fail with the reader's own code; it is still its failure.
  failing->failure = XML_E_PARSE;
  EXPECT_EQ(Parse(reader, failing, errors, "<a/>"), XML_E_PARSE);

  CComPtr<CAcceptingHandler> accepting;
  accepting.Attach(new CAcceptingHandler());
  ASSERT_EQ(reader->putContentHandler(accepting), S_OK);
  CComPtr<CByteStream> stream = ByteStream("<a><b/></a>", 3);
  stream->FailAfter(6, E_ACCESSDENIED);
  EXPECT_EQ(reader->parse(UnknownVariant(stream)), E_ACCESSDENIED);
  EXPECT_EQ(Parse(reader, accepting, errors, "<ok/>"), S_OK);
  EXPECT_EQ(errors->faults, std::vector<std::string>{});
}

TEST_F(XmlTest, AReaderWithoutErrorHandlerStillFails) {
  CComPtr<ISAXXMLReader> reader = NewReader();
  CComPtr<CAcceptingHandler> handler;
  handler.Attach(new CAcceptingHandler());
  CComPtr<CRecordingErrorHandler> errors;
  errors.Attach(new CRecordingErrorHandler());
  EXPECT_EQ(Parse(reader, handler, errors, "<a>"), XML_E_PARSE);
  EXPECT_EQ(Parse(reader, handler, nullptr, "<a>"), XML_E_PARSE);
  EXPECT_EQ(errors->faults.size(), 1u);
}

}  // namespace
}  // namespace xmltest
