// The print-ticket stack on its own: the per-user ticket, the effective
// tickets of job, document and page as parts arrive, the sticky answer to
// "was the feature named", and what a failure leaves behind.

#include "driver/xps/filter/framework/print_ticket_stack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/printticket/ticket_keywords.h"
#include "driver/xps/filter/printticket/watermark_settings.h"
#include "platform/com/runtime.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_parts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

// Feature fragments for the tests' tickets. kWatermarkOn and kWatermarkOff differ only in the
// option, and both name the watermark feature.
const std::u16string kMediaSize =
    u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>";
const std::u16string kCollate =
    u"<psf:Feature name=\"psk:DocumentCollate\"><psf:Option name=\"psk:Collated\"/></psf:Feature>";
const std::u16string kCopies =
    u"<psf:Feature name=\"psk:JobCopiesAllDocuments\"><psf:Option name=\"psk:Two\"/></psf:Feature>";
const std::u16string kWatermarkOn =
    u"<psf:Feature name=\"qxdm:PageQXdmWatermark\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>";
const std::u16string kWatermarkOff =
    u"<psf:Feature name=\"qxdm:PageQXdmWatermark\"><psf:Option name=\"qxdm:OFF\"/></psf:Feature>";

// The outline of the user ticket SetUp loads from kMediaSize: element name, name attribute in
// brackets, children in braces.
const std::u16string kUserOutline = u"psf:PrintTicket{psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA4]}}";

// Every ticket part made here has this one name, and the parse-fault message below quotes it.
CComPtr<CFakePrintTicketPart> TicketPart(const std::string& bytes) {
  return MakeFake<CFakePrintTicketPart>(u"/Metadata/Ticket.xml", bytes);
}

// Wraps a feature body into a whole ticket with TicketText, then encodes it as UTF-8 bytes for the
// part's stream.
CComPtr<CFakePrintTicketPart> TicketPart(std::u16string_view body) { return TicketPart(Utf8(TicketText(body))); }

template <typename Part>
CComPtr<Part> PartWith(CFakePrintTicketPart* ticket) {
  // With a null ticket the part has none, and the stack must fall back to the level above.
  CComPtr<Part> part = MakeFake<Part>(u"/part");
  if (ticket) part->SetPrintTicket(ticket);
  return part;
}

class StackTest : public MergeTest {
 protected:
  // Keeps the stream in userStream so the tests can inspect it after the call. "Office" is a
  // non-empty name, which SetUserTicket requires.
  HRESULT SetUser(const std::string& bytes) {
    userStream = MakeFake<CFakeReadStream>(bytes);
    return stack.SetUserTicket(userStream, u"Office");
  }
  // Every test starts with a loaded user ticket of kMediaSize, so its levels are not pending.
  void SetUp() override {
    MergeTest::SetUp();
    ASSERT_EQ(SetUser(Utf8(TicketText(kMediaSize))), S_OK);
  }

  // Records a failure through EXPECT rather than aborting, and returns the raw pointer so tests
  // can compare levels by identity.
  IXMLDOMDocument2* Effective(TicketLevel level) {
    IXMLDOMDocument2* ticket = nullptr;
    EXPECT_EQ(stack.GetEffectiveTicket(level, &ticket), S_OK);
    return ticket;
  }
  // "(none)" marks a level that gave no ticket, so a mismatch reads clearly in the failure output.
  std::u16string EffectiveOutline(TicketLevel level) {
    IXMLDOMDocument2* ticket = Effective(level);
    return ticket ? Outline(Root(ticket)) : u"(none)";
  }
  bool Requested(TicketLevel level) {
    // 2 is neither TRUE nor FALSE, so the check below catches an output the stack never wrote.
    BOOL requested = 2;
    EXPECT_EQ(stack.IsFeatureRequested(kWatermarkFeature, level, &requested), S_OK);
    EXPECT_TRUE(requested == TRUE || requested == FALSE);
    return requested == TRUE;
  }

  CPrintTicketStack stack;
  CComPtr<CFakeReadStream> userStream;
};

// ---------------------------------------------------------------------------
// The per-user ticket

TEST_F(StackTest, UserTicketIsReadFromTheStartOfItsStream) {
  // The stream had been read before: the stack seeks back first.
  CComPtr<CFakeReadStream> stream = MakeFake<CFakeReadStream>(Utf8(TicketText(kCollate)));
  // Moves the stream's position away from its start before the stack gets it.
  ASSERT_EQ(stream->Seek(0, 2, nullptr), S_OK);
  ASSERT_EQ(stack.SetUserTicket(stream, u"Office"), S_OK);

  // Calls()[0] is the test's own seek. The stack's first call must then be a seek to offset 0 with
  // origin 0, before any read.
  ASSERT_THAT(stream->Calls(), SizeIs(testing::Gt(2u)));
  EXPECT_EQ(stream->Calls()[1].kind, CFakeReadStream::Call::Seek);
  EXPECT_EQ(stream->Calls()[1].offset, 0);
  EXPECT_EQ(stream->Calls()[1].origin, 0u);
  EXPECT_EQ(EffectiveOutline(TicketLevelJob),
            u"psf:PrintTicket{psf:Feature[psk:DocumentCollate]{psf:Option[psk:Collated]}}");
}

TEST_F(StackTest, UserTicketArgumentsAreCheckedBeforeAnythingIsRead) {
  CComPtr<CFakeReadStream> stream = MakeFake<CFakeReadStream>(Utf8(TicketText(kCollate)));
  // A null stream gives E_POINTER, and an empty or null name gives E_INVALIDARG. The checks below
  // show the stream was never touched and the old ticket was kept.
  EXPECT_EQ(stack.SetUserTicket(nullptr, u"Office"), E_POINTER);
  EXPECT_EQ(stack.SetUserTicket(stream, u""), E_INVALIDARG);
  EXPECT_EQ(stack.SetUserTicket(stream, nullptr), E_INVALIDARG);
  EXPECT_THAT(stream->Calls(), testing::IsEmpty());
  EXPECT_EQ(EffectiveOutline(TicketLevelJob), kUserOutline) << "the earlier user ticket stays";
}

struct BadUserTicketCase {
  const char* name;
  std::string bytes;
  // Optional fault applied to the stream; null for cases that fail on their bytes alone.
  void (*spoil)(CFakeReadStream&);
  HRESULT result;
};

class StackUserTicketTest : public StackTest, public ::testing::WithParamInterface<BadUserTicketCase> {};

TEST_P(StackUserTicketTest, TicketThatDoesNotLoadLeavesTheStackUnprepared) {
  // A job is entered first so there are effective tickets to lose.
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  CComPtr<CFakeReadStream> stream = MakeFake<CFakeReadStream>(GetParam().bytes);
  if (GetParam().spoil) GetParam().spoil(*stream);

  EXPECT_EQ(stack.SetUserTicket(stream, u"Office"), GetParam().result);

  IXMLDOMDocument2* ticket = nullptr;
  // After a failed load even the job level is pending, and the output pointer stays null.
  EXPECT_EQ(stack.GetEffectiveTicket(TicketLevelJob, &ticket), E_PENDING);
  EXPECT_EQ(ticket, nullptr);
  // The stack kept no reference to the stream it failed to load.
  EXPECT_EQ(stream->References(), 1u) << "the adapter let go of the stream";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackUserTicketTest,
    ::testing::Values(BadUserTicketCase{"NotWellFormed", "<psf:PrintTicket", nullptr, E_FAIL},
                      BadUserTicketCase{"Empty", "", nullptr, E_FAIL},
                      BadUserTicketCase{"ReadFails", "<x/>",
                                        [](CFakeReadStream& s) { s.FailReadsWith(E_ACCESSDENIED); }, E_ACCESSDENIED},
                      BadUserTicketCase{"SeekFails", "<x/>", [](CFakeReadStream& s) { s.FailSeekAt(0, E_UNEXPECTED); },
                                        E_UNEXPECTED}),
    CaseName());

TEST_F(StackTest, NewUserTicketDropsEveryEffectiveTicket) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCopies))), S_OK);
  ASSERT_EQ(SetUser(Utf8(TicketText(kCollate))), S_OK);
  // The page level now shows only the new user ticket; the job's copies setting entered earlier is
  // gone.
  EXPECT_EQ(EffectiveOutline(TicketLevelPage),
            u"psf:PrintTicket{psf:Feature[psk:DocumentCollate]{psf:Option[psk:Collated]}}");
}

TEST(StackWithoutUserTicket, EveryLevelIsPending) {
  // This test has no fixture, so it sets up COM itself. The stack lives in an inner scope so it is
  // destroyed before CoUninitialize.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    CPrintTicketStack stack;
    IXMLDOMDocument2* ticket = nullptr;
    // With no user ticket, every level is pending, whether it is asked for, filled, or entered
    // with or without a ticket.
    EXPECT_EQ(stack.EnsureLevels(TicketLevelJob), E_PENDING);
    EXPECT_EQ(stack.GetEffectiveTicket(TicketLevelPage, &ticket), E_PENDING);
    EXPECT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), E_PENDING);
    // A part's own ticket has nothing to merge into.
    EXPECT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCopies))), E_PENDING);
  }
  CoUninitialize();
}

// ---------------------------------------------------------------------------
// Effective tickets

TEST_F(StackTest, JobWithoutPartTicketsSharesTheUserTicketAtEveryLevel) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  for (TicketLevel level : {TicketLevelJob, TicketLevelDocument, TicketLevelPage}) {
    EXPECT_EQ(EffectiveOutline(level), kUserOutline) << level;
  }
  // One document shared by the levels, not copies parsed again.
  EXPECT_EQ(Effective(TicketLevelJob), Effective(TicketLevelDocument));
  EXPECT_EQ(Effective(TicketLevelDocument), Effective(TicketLevelPage));
}

TEST_F(StackTest, PagesWithoutTicketsShareTheirDocumentsTicket) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCopies))), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kCollate))), S_OK);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  IXMLDOMDocument2* first = Effective(TicketLevelPage);
  EXPECT_EQ(first, Effective(TicketLevelDocument));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  // A second ticketless page still shares the document level's ticket.
  EXPECT_EQ(Effective(TicketLevelPage), first);
}

// Identical page tickets merge once into the same document ticket; the
// remembered merge must never stand in for another ticket, another level
// above, or a ticket that failed.
TEST_F(StackTest, MergesOfTheSameBytesIntoTheSameTicketAreShared) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  // The page ticket kCollate is merged into the document's ticket, which here is the user ticket.
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kCollate))), S_OK);
  IXMLDOMDocument2* collated = Effective(TicketLevelPage);
  const std::u16string collatedOutline = Outline(Root(collated));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kCollate))), S_OK);
  // Identical bytes over the same document ticket return the remembered merge, the same pointer.
  EXPECT_EQ(Effective(TicketLevelPage), collated);

  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kWatermarkOn))), S_OK);
  // Different bytes give a new document with a different outline, and it names the watermark
  // feature.
  EXPECT_NE(Effective(TicketLevelPage), collated);
  EXPECT_NE(EffectiveOutline(TicketLevelPage), collatedOutline);
  EXPECT_TRUE(Requested(TicketLevelPage));

  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kCollate))), S_OK);
  // Going back to kCollate finds the first merge again, so more than the most recent merge is
  // remembered.
  EXPECT_EQ(Effective(TicketLevelPage), collated) << "older merges are kept too";

  // A new document ticket above: the same page bytes merge anew.
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kMediaSize))), S_OK);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kCollate))), S_OK);
  // A new pointer with the same outline: the remembered merge belongs to the old document ticket
  // and is not reused, even when the result would be equal.
  EXPECT_NE(Effective(TicketLevelPage), collated);
  EXPECT_EQ(EffectiveOutline(TicketLevelPage), collatedOutline);
}

TEST_F(StackTest, PageTicketBeforeAnyPageIsBuiltFromTheDocument) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCopies))), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kCollate))), S_OK);
  const std::u16string document = EffectiveOutline(TicketLevelDocument);
  // User ticket plus the document's collate setting. The job's copies setting is not carried to
  // the document level.
  EXPECT_EQ(document,
            u"psf:PrintTicket{psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA4]} "
            u"psf:Feature[psk:DocumentCollate]{psf:Option[psk:Collated]}}")
      << "the job's copies setting is out of the document's scope";
  // With no page entered yet, the page level equals the document level.
  EXPECT_EQ(EffectiveOutline(TicketLevelPage), document);
}

TEST_F(StackTest, DocumentWithoutTicketFallsBackToTheJobNotToTheDocumentBefore) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kCollate))), S_OK);
  ASSERT_NE(EffectiveOutline(TicketLevelDocument), kUserOutline);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  // A ticketless document shows the job level (here the user ticket), not the collate setting of
  // the document before it.
  EXPECT_EQ(EffectiveOutline(TicketLevelDocument), kUserOutline);
}

TEST_F(StackTest, DocumentWithItsOwnTicketLeavesThePageTicketForTheNextPage) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  IXMLDOMDocument2* page = Effective(TicketLevelPage);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kCollate))), S_OK);
  // Entering a document with its own ticket leaves the page level as it was.
  EXPECT_EQ(Effective(TicketLevelPage), page);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  // The next page without a ticket takes up the new document's ticket.
  EXPECT_EQ(EffectiveOutline(TicketLevelPage), EffectiveOutline(TicketLevelDocument));
}

TEST_F(StackTest, SharedFixturesGiveEachLevelItsSettings) {
  ASSERT_EQ(SetUser(FixtureBytes("user_default_ticket.xml")), S_OK);
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(FixtureBytes("full_ticket.xml")))), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(FixtureBytes("watermark_off.xml")))), S_OK);

  // A level without a ticket of its own is a plain copy of the level above,
  // job settings included; one with its own ticket is cut to its scope.
  const struct {
    TicketLevel level;
    LONG enabled;
    bool jobSettings;
  } expected[] = {{TicketLevelJob, 1, true}, {TicketLevelDocument, 1, true}, {TicketLevelPage, 0, false}};
  for (const auto& test : expected) {
    SCOPED_TRACE(test.level);
    IXMLDOMDocument2* dom = Effective(test.level);
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    WatermarkSettings settings;
    ASSERT_EQ(ReadWatermarkSettings(ticket, &settings), S_OK);
    EXPECT_EQ(settings.enabled, test.enabled);
    CSysString resolution;
    // Resolution serves as the marker for job-scope settings.
    EXPECT_EQ(SUCCEEDED(ticket.GetFeatureOption(kResolutionFeature, resolution.Out())), test.jobSettings);
  }
}

// ---------------------------------------------------------------------------
// Was the feature named?

TEST_F(StackTest, FeatureNamedByAPageIsRequestedFromThatPageOn) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCopies))), S_OK);
  // The job's ticket names copies but not the watermark, so the answer is false.
  EXPECT_FALSE(Requested(TicketLevelJob));
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  EXPECT_FALSE(Requested(TicketLevelDocument));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  EXPECT_FALSE(Requested(TicketLevelPage));
  // Switched off, but named: that is what counts here.
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kWatermarkOff))), S_OK);
  // A page that names the watermark, even to turn it off, makes the answer true.
  EXPECT_TRUE(Requested(TicketLevelPage));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  // It stays true for the ticketless page after it, and for a document entered later.
  EXPECT_TRUE(Requested(TicketLevelPage));
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  EXPECT_TRUE(Requested(TicketLevelDocument));
}

TEST_F(StackTest, FeatureNamedByTheJobIsRequestedEverywhere) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kWatermarkOn))), S_OK);
  // Named at the job level, so every lower level answers true as well.
  EXPECT_TRUE(Requested(TicketLevelJob));
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(TicketPart(kCollate))), S_OK);
  EXPECT_TRUE(Requested(TicketLevelDocument));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(nullptr)), S_OK);
  EXPECT_TRUE(Requested(TicketLevelPage));
}

TEST_F(StackTest, FeatureQuestionEdges) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kWatermarkOn))), S_OK);
  BOOL requested = 7;
  // An empty or null keyword returns S_OK and leaves the output untouched, which is why the 7
  // survives.
  EXPECT_EQ(stack.IsFeatureRequested(u"", TicketLevelJob, &requested), S_OK);
  EXPECT_EQ(stack.IsFeatureRequested(nullptr, TicketLevelJob, &requested), S_OK);
  EXPECT_EQ(requested, 7) << "an empty keyword touches nothing";
  // An out-of-range level gives E_INVALIDARG, yet FALSE is still written, since nothing has been
  // answered true so far.
  EXPECT_EQ(stack.IsFeatureRequested(kWatermarkFeature, static_cast<TicketLevel>(3), &requested), E_INVALIDARG);
  EXPECT_EQ(requested, FALSE) << "the answer so far is still written";
  // A valid job-level query with a null output pointer still succeeds.
  EXPECT_EQ(stack.IsFeatureRequested(kWatermarkFeature, TicketLevelJob, nullptr), S_OK);
  // After that valid query the answer is TRUE. It is written even with E_INVALIDARG, and below for
  // a different keyword.
  EXPECT_EQ(stack.IsFeatureRequested(kWatermarkFeature, static_cast<TicketLevel>(-1), &requested), E_INVALIDARG);
  EXPECT_EQ(requested, TRUE);
  EXPECT_EQ(stack.IsFeatureRequested(u"PageQXdmWatermarkRepeat", TicketLevelJob, &requested), S_OK);
  EXPECT_EQ(requested, TRUE) << "sticky, whatever the keyword asked later";
}

// A ticket the merge accepts but that cannot be read for queries (no Print
// Schema framework namespace, nothing in it) names no feature.
TEST_F(StackTest, TicketThatCannotBeQueriedNamesNoFeature) {
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  // A well-formed ticket in a namespace other than the Print Schema framework one.
  CComPtr<CFakePrintTicketPart> foreign = TicketPart(std::string("<foo:PrintTicket xmlns:foo=\"urn:other\"/>"));
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(foreign)), S_OK);
  BOOL requested = TRUE;
  EXPECT_EQ(stack.IsFeatureRequested(kWatermarkFeature, TicketLevelPage, &requested), S_OK);
  // The TRUE start value is overwritten with FALSE, so the output is written even when no feature
  // can be found.
  EXPECT_EQ(requested, FALSE);
}

// ---------------------------------------------------------------------------
// Failures

struct PageFailureCase {
  const char* name;
  // Applies the fault to the page or its ticket part after both are built.
  void (*spoil)(CFakeFixedPage& page, CFakePrintTicketPart& ticket);
  std::string ticket;
  HRESULT result;
};

class StackPageFailureTest : public StackTest, public ::testing::WithParamInterface<PageFailureCase> {};

TEST_P(StackPageFailureTest, KeepsThePreviousEffectiveTicketAndReleasesThePart) {
  const PageFailureCase& test = GetParam();
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(nullptr)), S_OK);
  ASSERT_EQ(stack.EnterDocument(PartWith<CFakeFixedDocument>(nullptr)), S_OK);
  // A first page with kCollate sets up the effective page ticket that the failing page must not
  // disturb.
  ASSERT_EQ(stack.EnterPage(PartWith<CFakeFixedPage>(TicketPart(kCollate))), S_OK);
  IXMLDOMDocument2* before = Effective(TicketLevelPage);
  const std::u16string outlineBefore = Outline(Root(before));

  CComPtr<CFakePrintTicketPart> ticket = TicketPart(test.ticket);
  CComPtr<CFakeFixedPage> page = PartWith<CFakeFixedPage>(ticket);
  test.spoil(*page, *ticket);
  EXPECT_EQ(stack.EnterPage(page), test.result);

  // Same pointer and same outline: the failed page neither replaced the ticket nor changed it in
  // place.
  EXPECT_EQ(Effective(TicketLevelPage), before);
  EXPECT_EQ(Outline(Root(before)), outlineBefore);
  // Two references, the test's and the page's, so the stack let go of the ticket part on failure.
  EXPECT_EQ(ticket->References(), 2u) << "only ours and the page's";
}

// A valid ticket, used where the fault comes from the spoil function rather than the bytes.
const std::string kGoodTicket = Utf8(TicketText(kWatermarkOn));

INSTANTIATE_TEST_SUITE_P(
    Cases, StackPageFailureTest,
    ::testing::Values(
        PageFailureCase{"TicketRequestFails",
                        [](CFakeFixedPage& p, CFakePrintTicketPart&) { p.FailGetPrintTicketWith(E_ACCESSDENIED); },
                        kGoodTicket, E_ACCESSDENIED},
        PageFailureCase{
            "TicketStreamFails",
            [](CFakeFixedPage&, CFakePrintTicketPart& ticketPart) { ticketPart.FailGetStreamWith(E_OUTOFMEMORY); },
            kGoodTicket, E_OUTOFMEMORY},
        PageFailureCase{"TicketNotWellFormed", [](CFakeFixedPage&, CFakePrintTicketPart&) {},
                        "<psf:PrintTicket><psf:Feature>", E_FAIL},
        PageFailureCase{"TicketRootWrittenWithQxdm", [](CFakeFixedPage&, CFakePrintTicketPart&) {},
                        "<qxdm:PrintTicket xmlns:qxdm=\"urn:x\"><qxdm:Feature/></qxdm:PrintTicket>", E_FAIL},
        PageFailureCase{"FeatureWithoutName", [](CFakeFixedPage&, CFakePrintTicketPart&) {},
                        Utf8(TicketText(u"<psf:Feature><psf:Option name=\"qxdm:ON\"/></psf:Feature>")), E_INVALIDARG}),
    CaseName());

// Why a ticket did not load, for the reason a failed run gives: the part's
// name and the parser's words with the position; forgotten by the next
// call that meets no such fault, and never set by a fault of another kind.
TEST_F(StackTest, ATicketThatDoesNotParseLeavesItsNameAndReason) {
  EXPECT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(std::string("<p>\n<a></b>")))), E_FAIL);
  const std::string fault = Utf8(stack.ParseFault());
  // rfind with start 0 checks for a prefix: the message must begin with the part name and the
  // parser's text.
  EXPECT_EQ(fault.rfind("the print ticket /Metadata/Ticket.xml does not parse: Opening and ending tag mismatch", 0), 0u)
      << fault;
  EXPECT_NE(fault.find(" at line 2, column 8"), std::string::npos) << fault;
  ASSERT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(TicketPart(kCollate))), S_OK);
  // A later successful load clears the fault.
  EXPECT_EQ(stack.ParseFault(), u"");

  CComPtr<CFakePrintTicketPart> unreadable = TicketPart(kCollate);
  unreadable->FailGetStreamWith(E_OUTOFMEMORY);
  EXPECT_EQ(stack.EnterJob(PartWith<CFakeFixedDocumentSequence>(unreadable)), E_OUTOFMEMORY);
  // A stream failure is not a parse fault, so it leaves the fault text empty.
  EXPECT_EQ(stack.ParseFault(), u"");
}

TEST_F(StackTest, PartsAreReleasedOnSuccessToo) {
  CComPtr<CFakePrintTicketPart> ticket = TicketPart(kCollate);
  CComPtr<CFakeFixedDocumentSequence> sequence = PartWith<CFakeFixedDocumentSequence>(ticket);
  ASSERT_EQ(stack.EnterJob(sequence), S_OK);
  // Two references are the test's and the sequence's, and the sequence has only the test's: the
  // stack keeps neither.
  EXPECT_EQ(ticket->References(), 2u);
  EXPECT_EQ(sequence->References(), 1u);
  // The own ticket was read once, for both the feature question and the
  // merge.
  EXPECT_THAT(ticket->Streams(), SizeIs(1u));
  // The one stream opened was released after reading.
  for (const CComPtr<CFakeReadStream>& stream : ticket->Streams()) EXPECT_EQ(stream->References(), 1u);
}

TEST_F(StackTest, NullPartsAreRefused) {
  EXPECT_EQ(stack.EnterJob(nullptr), E_POINTER);
  EXPECT_EQ(stack.EnterDocument(nullptr), E_POINTER);
  EXPECT_EQ(stack.EnterPage(nullptr), E_POINTER);
  IXMLDOMDocument2* ticket = nullptr;
  EXPECT_EQ(stack.GetEffectiveTicket(TicketLevelJob, nullptr), E_POINTER);
  // A level out of range gives E_FAIL here, not the E_INVALIDARG of IsFeatureRequested, and the
  // output stays null.
  EXPECT_EQ(stack.GetEffectiveTicket(static_cast<TicketLevel>(5), &ticket), E_FAIL);
  EXPECT_EQ(ticket, nullptr);
}

TEST_F(StackTest, CopyIsIndependentOfItsSource) {
  IXMLDOMDocument2* source = Effective(TicketLevelJob);
  CComPtr<IXMLDOMDocument2> copy;
  // CopyTicket gives a separate document with the same content as the source.
  ASSERT_EQ(CPrintTicketStack::CopyTicket(source, &copy), S_OK);
  ASSERT_NE(copy.Get(), source);
  EXPECT_EQ(Outline(Root(copy)), Outline(Root(source)));
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(Root(copy)->get_childNodes(&children), S_OK);
  CComPtr<IXMLDOMNode> feature;
  ASSERT_EQ(children->get_item(0, &feature), S_OK);
  // Removing the copy's only feature leaves the source's outline unchanged, so the copy shares no
  // nodes with it.
  ASSERT_EQ(Root(copy)->removeChild(feature, nullptr), S_OK);
  EXPECT_EQ(Outline(Root(copy)), u"psf:PrintTicket");
  EXPECT_EQ(Outline(Root(source)), kUserOutline);
}

}  // namespace
