// The print-ticket stack inside the filter base: prepared from the property
// bag before the first part (a failure ends the run like a failed
// RequestReader), and entered by the default sequence and document hooks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/xps/filter/printticket/ticket_document.h"
#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_pipeline.h"
#include "tests/support/scoped_environment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Call = CFakeConsumer::Call;

// Failed runs ask for a shutdown with their code here (rather than deleting
// the job), so the code can be seen.
constexpr const char* kShuttingSystem = "5.1";

// Attach adopts the new object without adding a reference, so this pointer holds the filter's
// lifetime.
CComPtr<CScriptedFilter> MakeFilter() {
  CComPtr<CScriptedFilter> filter;
  filter.Attach(new CScriptedFilter());
  return filter;
}

// Replaces the PerUserPrintTicket property with a stream factory over the given bytes. Used both
// to load a fixture ticket and to plant one that does not parse.
void SetUserTicketBytes(CFakePipeline& pipeline, const std::string& bytes) {
  pipeline.propertyBag->SetUnknown(u"PerUserPrintTicket",
                                   static_cast<IPrintReadStreamFactory*>(MakeFake<CFakeReadStreamFactory>(bytes)));
}

// ---------------------------------------------------------------------------
// Preparation

struct PrepareCase {
  const char* name;
  // Changes the pipeline before the filter is initialized, so the fault is met when the run
  // prepares the stack.
  void (*spoil)(CFakePipeline&);
  HRESULT result;
};

class FilterPrepareTest : public ::testing::TestWithParam<PrepareCase> {};

// Whatever the cause, the run returns that cause's code. It reads no part, sends nothing to the
// consumer (not even CloseSender), asks for no shutdown and touches no job. FilterFinished is
// still sent once.
TEST_P(FilterPrepareTest, FailureEndsTheRunBeforeTheLoopWithoutShutdownOrClose) {
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  GetParam().spoil(pipeline);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), GetParam().result);

  // Zero provider calls shows that preparation comes before the first part is read.
  EXPECT_EQ(pipeline.provider->Calls(), 0u);
  EXPECT_THAT(pipeline.consumer->Calls(), IsEmpty());
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_THAT(pipeline.printer.Controls(), IsEmpty());
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

// A missing property gives HRESULT_FROM_WIN32(ERROR_NOT_FOUND). A value of the wrong type gives
// E_INVALIDARG, and an object without the stream-factory interface gives E_NOINTERFACE. Failures
// from the bag or the factory pass through unchanged, and an unparsable ticket gives E_FAIL.
INSTANTIATE_TEST_SUITE_P(
    Causes, FilterPrepareTest,
    ::testing::Values(
        PrepareCase{"NoUserTicket", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"PerUserPrintTicket"); },
                    HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        PrepareCase{"UserTicketPropertyFails",
                    [](CFakePipeline& p) { p.propertyBag->FailProperty(u"PerUserPrintTicket", E_ACCESSDENIED); },
                    E_ACCESSDENIED},
        PrepareCase{"NoPrinterName", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"PrinterName"); },
                    HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        PrepareCase{"EmptyPrinterName", [](CFakePipeline& p) { p.propertyBag->SetString(u"PrinterName", u""); },
                    E_INVALIDARG},
        PrepareCase{"PrinterNameNotText", [](CFakePipeline& p) { p.propertyBag->SetUInt32(u"PrinterName", 3); },
                    E_INVALIDARG},
        PrepareCase{"UserTicketNotAnObject",
                    [](CFakePipeline& p) { p.propertyBag->SetString(u"PerUserPrintTicket", u"<psf:PrintTicket/>"); },
                    E_INVALIDARG},
        PrepareCase{
            "UserTicketNotAStreamFactory",
            [](CFakePipeline& p) { p.propertyBag->SetUnknown(u"PerUserPrintTicket", MakeFake<CFakeUnknownPart>()); },
            E_NOINTERFACE},
        PrepareCase{"FactoryFails", [](CFakePipeline& p) { p.userTicket->FailWith(E_OUTOFMEMORY); }, E_OUTOFMEMORY},
        PrepareCase{"UserTicketDoesNotParse", [](CFakePipeline& p) { SetUserTicketBytes(p, "<psf:PrintTicket"); },
                    E_FAIL}),
    CaseName());

// The bag is asked for the user ticket first, then the printer name, and each once only.
TEST(FilterPrepare, ReadsTheTicketThenTheNameAndGivesBothBack) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  const ULONG factoryReferences = pipeline.userTicket->References();

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_THAT(pipeline.propertyBag->Requests(), ElementsAre(u"PerUserPrintTicket", u"PrinterName"));
  // The factory's count is what it was before the run, so the filter holds no reference to it
  // afterwards.
  EXPECT_EQ(pipeline.userTicket->References(), factoryReferences);
  ASSERT_EQ(pipeline.userTicket->Streams().size(), 1u);
  // Exactly one stream was opened, and only the fake still holds it.
  EXPECT_EQ(pipeline.userTicket->Streams()[0]->References(), 1u) << "the stream was let go after loading";
}

TEST(FilterPrepare, WithoutPropertyBagIsNotSetUp) {
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // Without InitializeFilter there is no property bag to read from, so preparation is refused as
  // pending.
  EXPECT_EQ(filter->PrepareTicketStack(), E_PENDING);
}

// ---------------------------------------------------------------------------
// The default hooks

class FilterHooksTest : public MergeTest {};

TEST_F(FilterHooksTest, SequenceAndDocumentTicketsReachTheStack) {
  CFakePipeline pipeline;
  SetUserTicketBytes(pipeline, FixtureBytes("user_default_ticket.xml"));
  // Two documents of one page each. Only documents[1] gets its own ticket; documents[0] falls back
  // to the job's.
  CFakeJob job = pipeline.ScriptJob(2, 1);
  job.sequence->SetPrintTicket(MakeFake<CFakePrintTicketPart>(u"/s.xml", FixtureBytes("full_ticket.xml")));
  job.documents[1]->SetPrintTicket(MakeFake<CFakePrintTicketPart>(
      u"/d.xml", Utf8(TicketText(u"<psf:Feature name=\"qxdm:PageQXdmPaperOrientation\">"
                                 u"<psf:Option name=\"qxdm:Portrait\"/></psf:Feature>"))));
  // The default page hook does not touch the stack: a page whose ticket
  // cannot even be asked for is sent all the same.
  job.pages[0]->FailGetPrintTicketWith(E_ACCESSDENIED);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  ASSERT_EQ(RunFilter(filter), S_OK);

  // Both pages are sent even though page 0's ticket request would fail.
  EXPECT_EQ(pipeline.consumer->Count(Call::SendFixedPage), 2u);
  EXPECT_EQ(job.pages[0]->TicketRequests(), 0);
  // The sequence and the first document were each asked for their ticket exactly once, by the
  // default hooks.
  EXPECT_EQ(job.sequence->TicketRequests(), 1);
  EXPECT_EQ(job.documents[0]->TicketRequests(), 1);
  // The stack now holds the last document's effective ticket: its own
  // orientation over the job's, the job's watermark beneath.
  IXMLDOMDocument2* document = nullptr;
  // After the run, the document level holds documents[1]'s effective ticket, the last document
  // entered.
  ASSERT_EQ(filter->TicketStack().GetEffectiveTicket(TicketLevelDocument, &document), S_OK);
  CPrintTicketDocument ticket(document);
  CSysString orientation;
  ASSERT_EQ(ticket.GetFeatureOption(u"PageQXdmPaperOrientation", orientation.Out()), S_OK);
  EXPECT_EQ(Text(orientation.Get()), u"Portrait");
  CSysString watermark;
  ASSERT_EQ(ticket.GetFeatureOption(u"PageQXdmWatermark", watermark.Out()), S_OK);
  EXPECT_EQ(Text(watermark.Get()), u"ON");
}

struct HookFailureCase {
  const char* name;
  void (*spoil)(CFakeJob&);
  HRESULT result;
  // The calls expected before the failure; the test itself appends CloseSender.
  std::vector<Call> sent;
};

class FilterHookFailureTest : public MergeTest, public ::testing::WithParamInterface<HookFailureCase> {};

TEST_P(FilterHookFailureTest, PartWhoseLevelCannotBeEnteredIsNotSent) {
  // On this system a failed run reports its code as a shutdown reason, which the last check reads.
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  CFakePipeline pipeline;
  // A user ticket with content: a delta then has something to merge into.
  SetUserTicketBytes(pipeline, FixtureBytes("user_default_ticket.xml"));
  CFakeJob job = pipeline.ScriptJob(2, 1);
  GetParam().spoil(job);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), GetParam().result);

  std::vector<Call> sent = GetParam().sent;
  // Unlike a preparation failure, a hook failure inside the loop still ends with CloseSender.
  sent.push_back(Call::CloseSender);
  EXPECT_EQ(pipeline.consumer->Calls(), sent);
  // Exactly one shutdown request, carrying the same code the run returned.
  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{GetParam().result});
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FilterHookFailureTest,
    ::testing::Values(
        HookFailureCase{"SequenceTicketDoesNotParse",
                        [](CFakeJob& job) {
                          // The sequence ticket fails to parse, so only the XPS document part went
                          // out and the sequence itself is not sent.
                          job.sequence->SetPrintTicket(MakeFake<CFakePrintTicketPart>(u"/s.xml", "<psf:PrintTicket"));
                        },
                        E_FAIL,
                        {Call::SendXpsDocument}},
        HookFailureCase{"SequenceTicketCannotBeAskedFor",
                        [](CFakeJob& job) { job.sequence->FailGetPrintTicketWith(E_ACCESSDENIED); },
                        E_ACCESSDENIED,
                        {Call::SendXpsDocument}},
        HookFailureCase{
            "SecondDocumentsTicketCannotBeMerged",
            [](CFakeJob& job) {
              // A feature with no name attribute is refused by the merge with E_INVALIDARG. The
              // first document and its page were already sent, and the second document is not.
              job.documents[1]->SetPrintTicket(MakeFake<CFakePrintTicketPart>(
                  u"/d.xml", Utf8(TicketText(u"<psf:Feature><psf:Option name=\"psk:A\"/></psf:Feature>"))));
            },
            E_INVALIDARG,
            {Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument, Call::SendFixedPage}}),
    CaseName());

}  // namespace
