// Jobs run on threads of their own, each with its own documents and
// readers: the XML services must not share state between them.

#include <thread>

#include "platform/com/variant.h"
#include "tests/platform/xml/xml_test_support.h"

namespace xmltest {
namespace {

// Counts startElement calls and accepts every other event through CAcceptingHandler; RunJob
// expects 2 per parse, one for t and one for f.
class CCountingHandler final : public CAcceptingHandler {
 public:
  int elements = 0;
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    ++elements;
    return S_OK;
  }
};

// What one job does with XML, over and over; returns what it saw.
std::string RunJob(int job) {
  std::string seen;
  for (int round = 0; round < 40; ++round) {
    // Unique per job and round: job 2, round 5 gives "j2r5". A value taken from another thread's
    // document would therefore show up as a wrong name.
    const std::string name = "j" + std::to_string(job) + "r" + std::to_string(round);
    CComPtr<IXMLDOMDocument2> document = NewDocument();
    VARIANT_BOOL ok = VARIANT_TRUE;
    // The malformed load comes first on each fresh document, and the well-formed load after it
    // must still give S_OK.
    EXPECT_EQ(document->loadXML(Bstr(std::string("<p:t xmlns:p=\"P\"><broken</p:t>")), &ok), S_FALSE);
    EXPECT_EQ(document->loadXML(Bstr(std::string("<p:t xmlns:p=\"P\"><p:f name=\"" + name + "\"/></p:t>")), &ok),
              S_OK);
    SetNamespaces(document, "xmlns:q='P'");
    CComPtr<IXMLDOMNode> root = SelectOne(document, "/q:t");
    // After the declaration is removed from the root, the copy parsed from XmlOf must still find
    // q:f with the same name.
    EXPECT_EQ(AsElement(root)->removeAttribute(Bstr(std::string("xmlns:p"))), S_OK);
    seen = AttributeOf(SelectOne(document, "//q:f"), "name");
    CComPtr<IXMLDOMDocument2> copy = Parse(XmlOf(document));
    SetNamespaces(copy, "xmlns:q='P'");
    EXPECT_EQ(AttributeOf(SelectOne(copy, "//q:f"), "name"), seen);

    CComPtr<ISAXXMLReader> reader = NewReader();
    CComPtr<CCountingHandler> handler;
    handler.Attach(new CCountingHandler());
    reader->putContentHandler(handler);
    // Reads of seven bytes make the reader take the text in several pieces.
    CComPtr<CByteStream> stream = ByteStream(XmlOf(copy), 7);
    EXPECT_EQ(reader->parse(UnknownVariant(stream)), S_OK);
    EXPECT_EQ(handler->elements, 2);
  }
  // Only the last round's name survives the loop, so the result is "j<job>r39".
  return seen;
}

TEST(XmlThreads, JobsOnTheirOwnThreadsDoNotDisturbEachOther) {
  constexpr int kJobs = 4;
  std::vector<std::string> results(kJobs);
  std::vector<std::thread> threads;
  for (int job = 0; job < kJobs; ++job) {
    threads.emplace_back([job, &results] {
      // Each thread enters its own single-threaded apartment before it makes any object and leaves
      // it after RunJob; each job writes only its own slot of results.
      ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
      results[static_cast<std::size_t>(job)] = RunJob(job);
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int job = 0; job < kJobs; ++job) EXPECT_EQ(results[static_cast<std::size_t>(job)], "j" + std::to_string(job) + "r39");
}

}  // namespace
}  // namespace xmltest
