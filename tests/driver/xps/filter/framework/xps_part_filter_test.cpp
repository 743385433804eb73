// The part loop: what reaches the consumer, in which order, and how a run
// ends on success, shutdown, cancellation and failure.

#include "driver/xps/filter/framework/xps_part_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"
#include "platform/spooler/spooler.h"
#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_pipeline.h"
#include "tests/support/scoped_environment.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using Call = CFakeConsumer::Call;

// This is the HRESULT form of the print-cancelled error that the cancellation cases expect as the
// run's result.
constexpr HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED);

// The version settings under which a failed job is deleted, and one under
// which it is shut down.
constexpr const char* kDeletingSystem = "6.0";
// According to the Versions table below, a "Service Pack" suffix alone makes even 6.1 shut down
// instead of delete.
constexpr const char* kShuttingSystem = "5.1;Service Pack 3";

// CComPtr::Attach adopts the pointer that new returned without calling AddRef on it.
CComPtr<CScriptedFilter> MakeFilter() {
  CComPtr<CScriptedFilter> filter;
  filter.Attach(new CScriptedFilter());
  return filter;
}

// A part answering any chosen subset of the four XPS kinds, recording every
// interface it is asked for. Apart from its print ticket (it has none), its
// own operations are never called by the loop; they answer E_NOTIMPL.
class CProbePart final : public IXpsDocument, public IFixedDocumentSequence, public IFixedDocument, public IFixedPage {
 public:
  explicit CProbePart(std::vector<IID> answers) : answers_(std::move(answers)) {}

  // The out pointer is cleared before anything else, and every request is recorded, including
  // IUnknown and refused kinds. IUnknown is always answered through the IXpsDocument base, and
  // each XPS kind is answered only if it was listed at construction.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    asked.push_back(riid);
    if (IsEqualGUID(riid, IID_IUnknown)) {
      *object = static_cast<IXpsDocument*>(this);
    } else if (Answers(riid, IID_IXpsDocument)) {
      *object = static_cast<IXpsDocument*>(this);
    } else if (Answers(riid, IID_IFixedDocumentSequence)) {
      *object = static_cast<IFixedDocumentSequence*>(this);
    } else if (Answers(riid, IID_IFixedDocument)) {
      *object = static_cast<IFixedDocument*>(this);
    } else if (Answers(riid, IID_IFixedPage)) {
      *object = static_cast<IFixedPage*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is atomic, and the object deletes itself when the count reaches zero.
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  ULONG References() const { return references_; }

  HRESULT GetThumbnail(IPartThumbnail**) override { return E_NOTIMPL; }
  HRESULT SetThumbnail(IPartThumbnail*) override { return E_NOTIMPL; }
  HRESULT GetUri(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  HRESULT GetPartCompression(EXpsCompressionOptions*) override { return E_NOTIMPL; }
  HRESULT SetPartCompression(EXpsCompressionOptions) override { return E_NOTIMPL; }
  // The loop's default hooks ask the sequence and the document for their
  // ticket: the probe has none.
  HRESULT GetPrintTicket(IPartPrintTicket**) override { return HRESULT_FROM_WIN32(ERROR_NOT_FOUND); }
  HRESULT SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  HRESULT GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  HRESULT SetPagePart(IUnknown*) override { return E_NOTIMPL; }
  HRESULT DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }

  std::vector<IID> asked;

 private:
  ~CProbePart() override = default;
  // This returns true only when the requested IID is exactly `kind` and that kind was listed at
  // construction.
  bool Answers(REFIID riid, REFIID kind) const {
    if (!IsEqualGUID(riid, kind)) return false;
    for (const IID& answer : answers_) {
      if (IsEqualGUID(answer, kind)) return true;
    }
    return false;
  }

  std::vector<IID> answers_;
  // The count starts at 1, which is the reference owned by whoever created the probe with new.
  std::atomic<ULONG> references_{1};
};

// ---------------------------------------------------------------------------
// Runs that succeed

TEST(XpsPartFilterRun, JobWithoutAnyPartClosesTheSenderAndFinishes) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), S_OK);

  // The print-ticket stack was prepared from the property bag before the
  // loop asked for a part.
  EXPECT_THAT(pipeline.propertyBag->Requests(), ElementsAre(u"PerUserPrintTicket", u"PrinterName"));
  EXPECT_EQ(pipeline.userTicket->Streams().size(), 1u);
  // With no parts, OnPartsDone is the only hook that runs, and the consumer sees nothing but
  // CloseSender.
  EXPECT_THAT(filter->hooks, ElementsAre("OnPartsDone"));
  EXPECT_THAT(pipeline.consumer->Calls(), ElementsAre(Call::CloseSender));
  // The provider was asked once, and that call returned no part.
  EXPECT_EQ(pipeline.provider->Calls(), 1u);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
}

TEST(XpsPartFilterRun, EveryPartIsSentOnUnchangedInOrderAndReleased) {
  CFakePipeline pipeline;
  // ScriptJob(2, 2) yields the document, the sequence, and two fixed documents of two pages each,
  // which makes 1 + 1 + 2 + 4 = 8 parts. The stranger added below becomes the ninth.
  CFakeJob job = pipeline.ScriptJob(2, 2);
  CComPtr<CFakeUnknownPart> stranger = MakeFake<CFakeUnknownPart>();
  pipeline.provider->AddPart(stranger);
  job.parts.emplace_back(stranger);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_THAT(pipeline.consumer->Calls(),
              ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument,
                          Call::SendFixedPage, Call::SendFixedPage, Call::SendFixedDocument, Call::SendFixedPage,
                          Call::SendFixedPage, Call::SendXpsUnknown, Call::CloseSender));
  // The consumer's records line up one to one with the parts in the order the provider gave them,
  // the stranger included.
  const std::vector<CFakeConsumer::Record>& sent = pipeline.consumer->Records();
  for (std::size_t i = 0; i < job.parts.size(); ++i) {
    SCOPED_TRACE(i);
    // The very object the provider handed out...
    EXPECT_EQ(sent[i].part.Get(), job.parts[i].Get());
  }
  // ...and untouched: no page was read, rewritten or given resources.
  for (const CComPtr<CFakeFixedPage>& page : job.pages) {
    EXPECT_THAT(page->Streams(), IsEmpty());
    EXPECT_THAT(page->WriteStreams(), IsEmpty());
    EXPECT_THAT(page->PageParts(), IsEmpty());
  }
  EXPECT_EQ(stranger->References(), 4u) << "ours, the list's, the script's and the consumer's record";
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
}

TEST(XpsPartFilterRun, RunsInASingleThreadedApartmentAndLeavesIt) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  std::optional<HRESULT> joinMultithreaded;
  // The hook runs on the filter's thread during the run. If that thread is in a single-threaded
  // apartment, joining the multithreaded one returns RPC_E_CHANGED_MODE. value_or(S_OK) makes the
  // test fail if the hook never ran.
  filter->partsDone = [&] {
    joinMultithreaded = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(*joinMultithreaded)) CoUninitialize();
    return S_OK;
  };
  bool initialisedAfterwards = true;

  std::thread run([&] {
    EXPECT_EQ(filter->StartOperation(), S_OK);
    // After StartOperation returns, the thread is no longer COM-initialised, so the filter undid
    // its own initialisation.
    initialisedAfterwards = CoIsThreadInitialized();
  });
  run.join();

  EXPECT_EQ(joinMultithreaded.value_or(S_OK), RPC_E_CHANGED_MODE);
  EXPECT_FALSE(initialisedAfterwards);
}

// ---------------------------------------------------------------------------
// Dispatch

struct DispatchCase {
  const char* name;
  std::vector<IID> answers;
  Call sent;
};

class XpsPartFilterDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(XpsPartFilterDispatch, FirstKindInOrderWins) {
  const DispatchCase& test = GetParam();
  CFakePipeline pipeline;
  CProbePart* probe = new CProbePart(test.answers);
  // The probe inherits IUnknown through four interfaces, so it is cast to one of them to pick a
  // single, unambiguous IUnknown.
  pipeline.provider->AddPart(static_cast<IXpsDocument*>(probe));
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_THAT(pipeline.consumer->Calls(), ElementsAre(test.sent, Call::CloseSender));
  // Only the kinds up to the one that answered were asked for, in order.
  const std::vector<IID> order = {IID_IXpsDocument, IID_IFixedDocumentSequence, IID_IFixedDocument, IID_IFixedPage};
  // A part that answers nothing is asked for all four kinds. Otherwise the number of questions is
  // the position of the kind that answered. For example, DocumentAndPage is asked for XpsDocument,
  // then sequence, then document, which makes 3.
  const std::size_t expectedQuestions = test.sent == Call::SendXpsUnknown ? order.size()
                                        : test.sent == Call::SendXpsDocument ? 1
                                        : test.sent == Call::SendFixedDocumentSequence ? 2
                                        : test.sent == Call::SendFixedDocument ? 3
                                                                                : 4;
  // The exact count also shows that the loop never asked the probe for IUnknown or for any kind
  // after the one that answered.
  ASSERT_EQ(probe->asked.size(), expectedQuestions);
  for (std::size_t i = 0; i < expectedQuestions; ++i) EXPECT_TRUE(IsEqualGUID(probe->asked[i], order[i])) << i;

  // Dropping the filter lets go of whatever it held on the probe, so the only references left are
  // those the test can account for.
  filter.Release();
  EXPECT_EQ(probe->References(), 3u) << "ours, the script's and the consumer's record";
  probe->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, XpsPartFilterDispatch,
    ::testing::Values(
        DispatchCase{"AllFour", {IID_IXpsDocument, IID_IFixedDocumentSequence, IID_IFixedDocument, IID_IFixedPage},
                     Call::SendXpsDocument},
        DispatchCase{"SequenceDocumentPage", {IID_IFixedDocumentSequence, IID_IFixedDocument, IID_IFixedPage},
                     Call::SendFixedDocumentSequence},
        DispatchCase{"DocumentAndPage", {IID_IFixedDocument, IID_IFixedPage}, Call::SendFixedDocument},
        DispatchCase{"PageOnly", {IID_IFixedPage}, Call::SendFixedPage},
        DispatchCase{"None", {}, Call::SendXpsUnknown}),
    CaseName());

TEST(XpsPartFilterHooks, NullPartIsRefusedBeforeAnythingElse) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  // Each hook refuses a null part with E_POINTER, and nothing reaches the consumer.
  EXPECT_EQ(filter->OnXpsDocument(nullptr), E_POINTER);
  EXPECT_EQ(filter->OnFixedDocumentSequence(nullptr), E_POINTER);
  EXPECT_EQ(filter->OnFixedDocument(nullptr), E_POINTER);
  EXPECT_EQ(filter->OnFixedPage(nullptr), E_POINTER);
  EXPECT_THAT(pipeline.consumer->Calls(), IsEmpty());
}

// ---------------------------------------------------------------------------
// ShutdownOperation

TEST(XpsPartFilterShutdown, PartFetchedAfterShutdownIsDroppedAndTheRunEndsCleanly) {
  CFakePipeline pipeline;
  // ScriptJob(1, 3) yields the document, the sequence, one fixed document and three pages. Calls 0
  // to 2 deliver the first three parts, and shutdown arrives during call 3, which delivers the
  // first page.
  CFakeJob job = pipeline.ScriptJob(1, 3);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  // Shutdown arrives while the fourth GetXpsPart is on its way.
  pipeline.provider->OnCall([&](std::size_t call) {
    if (call == 3) {
      EXPECT_EQ(filter->ShutdownOperation(), S_OK);
    }
  });

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_THAT(pipeline.consumer->Calls(), ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence,
                                                      Call::SendFixedDocument, Call::CloseSender));
  EXPECT_THAT(pipeline.propertyBag->Requests(), ElementsAre(u"PerUserPrintTicket", u"PrinterName"));
  EXPECT_THAT(filter->hooks, ElementsAre("OnPartsDone"));
  // The fourth call was also the last, so no part is fetched after shutdown. The fetched page is
  // dropped without being sent, yet OnPartsDone still runs and CloseSender still goes out.
  EXPECT_EQ(pipeline.provider->Calls(), 4u);
  EXPECT_EQ(job.pages[0]->References(), 3u) << "only the job's two lists and the script hold the dropped page";
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
}

TEST(XpsPartFilterShutdown, PageFailingAfterShutdownIsSuccessWithoutShutdownOrDeletion) {
  CScopedEnvironment version("XPSWM_OS_VERSION", kDeletingSystem);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 2);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // The pipeline shuts the filter down while the page is being rewritten,
  // and the rewrite then fails.
  filter->fixedPage = [&](IFixedPage*) {
    // Shutdown is requested inside the page hook, before the hook returns its failure. The loop
    // then treats the failure as an ordinary end of the run.
    filter->ShutdownOperation();
    return E_ACCESSDENIED;
  };
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_THAT(pipeline.printer.Controls(), IsEmpty());
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.consumer->Calls().back(), Call::CloseSender);
  // ScriptJob(1, 2) has five parts. The loop stopped at the first page, so the second page was
  // never fetched.
  EXPECT_EQ(pipeline.provider->Remaining(), 1u);
}

TEST(XpsPartFilterShutdown, ProviderFailureAfterShutdownIsSuccess) {
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  CFakePipeline pipeline;
  pipeline.provider->AddPart(MakeFake<CFakeXpsDocument>());
  pipeline.provider->AddFailure(E_ACCESSDENIED);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  pipeline.provider->OnCall([&](std::size_t call) {
    // Shutdown arrives during the provider's second call, the one that returns E_ACCESSDENIED. The
    // failure therefore counts as success, with neither shutdown nor deletion even on a shutting
    // system.
    if (call == 1) filter->ShutdownOperation();
  });

  EXPECT_EQ(RunFilter(filter), S_OK);

  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_THAT(pipeline.printer.Controls(), IsEmpty());
  EXPECT_THAT(pipeline.consumer->Calls(), ElementsAre(Call::SendXpsDocument, Call::CloseSender));
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

// ShutdownOperation from the pipeline's thread while the run goes on on the
// filter's: whatever the timing, FilterFinished goes out exactly once, the
// parts sent are a prefix of the job, and the run succeeds.
TEST(XpsPartFilterShutdown, RacingTheLoopSendsFilterFinishedExactlyOnce) {
  constexpr int kRounds = 300;
  // ScriptJob(1, 40) yields 1 + 1 + 1 + 40 = 43 parts, and the provider's calls run from index 0
  // to 43, the last one reporting the end. Moments 44 and 45 are never reached, so the `done`
  // check ends the wait and shutdown comes after the run.
  constexpr int kPages = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    CFakePipeline pipeline;
    const std::vector<CComPtr<IUnknown>> parts = pipeline.ScriptJob(1, kPages).parts;
    CComPtr<CScriptedFilter> filter = MakeFilter();
    ASSERT_EQ(pipeline.Initialize(filter), S_OK);
    std::atomic<std::size_t> progress{0};
    std::atomic<bool> done{false};
    pipeline.provider->OnCall([&](std::size_t call) { progress.store(call); });

    HRESULT result = E_UNEXPECTED;
    std::thread run([&] {
      result = filter->StartOperation();
      done.store(true);
    });
    // Vary the moment: from before the first part to after the run.
    const std::size_t moment = static_cast<std::size_t>(round % (kPages + 6));
    while (progress.load() < moment && !done.load()) std::this_thread::yield();
    EXPECT_EQ(filter->ShutdownOperation(), S_OK);
    run.join();
    // A second ShutdownOperation after the run has ended must still succeed without sending
    // another FilterFinished.
    EXPECT_EQ(filter->ShutdownOperation(), S_OK);

    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
    EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
    const std::vector<CFakeConsumer::Record>& sent = pipeline.consumer->Records();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().call, Call::CloseSender);
    EXPECT_EQ(pipeline.consumer->Count(Call::CloseSender), 1u);
    // Every record except the final CloseSender must match the job's parts in order, so the run
    // may stop early but never skips or reorders parts.
    ASSERT_LE(sent.size() - 1, parts.size());
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i].part.Get(), parts[i].Get());
    filter.Release();
    // Releasing the filter adds no second FilterFinished.
    EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  }
}

// ---------------------------------------------------------------------------
// Cancellation

struct CancellationCase {
  const char* name;
  bool fromProvider;  // else a hook's send fails with the cancellation code
};

class XpsPartFilterCancellation : public ::testing::TestWithParam<CancellationCase> {};

TEST_P(XpsPartFilterCancellation, DrainsTheProviderAndAsksForShutdown) {
  // Even where failed jobs are deleted, a cancelled one is not.
  CScopedEnvironment version("XPSWM_OS_VERSION", kDeletingSystem);
  CFakePipeline pipeline;
  pipeline.provider->AddPart(MakeFake<CFakeXpsDocument>());
  pipeline.provider->AddPart(MakeFake<CFakeFixedDocumentSequence>());
  // In the Provider case the third fetch itself fails with the cancellation code. In the Hook case
  // the third part is fetched, and sending it fails with that code.
  if (GetParam().fromProvider) {
    pipeline.provider->AddFailure(kCancelled);
  } else {
    pipeline.provider->AddPart(MakeFake<CFakeFixedDocument>());
    pipeline.consumer->FailAt(Call::SendFixedDocument, 0, kCancelled);
  }
  pipeline.provider->AddPart(MakeFake<CFakeFixedPage>());
  pipeline.provider->AddPart(MakeFake<CFakeFixedPage>());
  pipeline.provider->AddEnd();
  pipeline.provider->AddPart(MakeFake<CFakeFixedPage>());  // after the end: never fetched
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), kCancelled);

  // After cancellation the provider is drained up to its end marker and no further. The one page
  // queued after the end stays unfetched, and none of the drained pages is sent.
  EXPECT_EQ(pipeline.provider->Remaining(), 1u);
  // The cancellation goes to the manager as the single shutdown reason, with no error info, and
  // the job is not deleted even on a deleting system.
  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{kCancelled});
  EXPECT_FALSE(pipeline.managerControl->ErrorInfoGiven());
  EXPECT_THAT(pipeline.printer.Controls(), IsEmpty());
  EXPECT_EQ(pipeline.consumer->Count(Call::SendFixedPage), 0u);
  EXPECT_EQ(pipeline.consumer->Calls().back(), Call::CloseSender);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  if (GetParam().fromProvider) {
    // The two pages between the cancellation and the end marker are the ones drained.
    EXPECT_EQ(pipeline.provider->DrainedParts(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, XpsPartFilterCancellation,
                         ::testing::Values(CancellationCase{"Provider", true}, CancellationCase{"Hook", false}),
                         CaseName());

// ---------------------------------------------------------------------------
// Failure: job deletion or shutdown request, by operating-system version

struct VersionCase {
  const char* name;
  const char* version;  // null: the setting is absent (the platform reports 10.0)
  bool deletes;
};

class XpsPartFilterFailure : public ::testing::TestWithParam<VersionCase> {};

TEST_P(XpsPartFilterFailure, DeletesTheJobOrAsksForShutdown) {
  const VersionCase& test = GetParam();
  CScopedEnvironment version("XPSWM_OS_VERSION", test.version);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 2);
  // ScriptJob(1, 2) yields the document, the sequence, the fixed document and two pages. Sending
  // the second page, at index 1, fails with E_ACCESSDENIED.
  pipeline.consumer->FailAt(Call::SendFixedPage, 1, E_ACCESSDENIED);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  const HRESULT result = RunFilter(filter);

  if (test.deletes) {
    // On a deleting system the job is deleted as the submitting user, and the run returns S_FALSE
    // instead of the failure.
    EXPECT_EQ(result, S_FALSE);
    ASSERT_EQ(pipeline.printer.Controls().size(), 1u);
    const CFakeSpoolerPrinter::Control& control = pipeline.printer.Controls()[0];
    EXPECT_EQ(control.jobId, CFakePipeline::kJobId);
    EXPECT_EQ(control.command, JOB_CONTROL_DELETE);
    EXPECT_EQ(control.user, pipeline.UserToken());
    EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  } else {
    EXPECT_EQ(result, E_ACCESSDENIED);
    EXPECT_THAT(pipeline.printer.Controls(), IsEmpty());
    EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_ACCESSDENIED});
  }
  // Parts already sent stay sent; nothing more is fetched or retried.
  EXPECT_THAT(pipeline.consumer->Calls(),
              ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument,
                          Call::SendFixedPage, Call::SendFixedPage, Call::CloseSender));
  // All five parts had already been fetched when the last one failed, so nothing is left with the
  // provider.
  EXPECT_EQ(pipeline.provider->Remaining(), 0u);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  // Impersonation for the deletion must have been undone by the time the run returns.
  EXPECT_EQ(GetImpersonatedUser(), nullptr);
}

// The job is deleted under 6.0, 6.1 with a build number, 10.0, and no setting at all. A
// service-pack suffix, 5.1, or text that is not a version leads to shutdown instead.
INSTANTIATE_TEST_SUITE_P(
    Versions, XpsPartFilterFailure,
    ::testing::Values(VersionCase{"Six", "6.0", true}, VersionCase{"SixWithBuild", "6.1.7600", true},
                      VersionCase{"Ten", "10.0", true}, VersionCase{"Unset", nullptr, true},
                      VersionCase{"SixWithServicePack", "6.1;Service Pack 1", false},
                      VersionCase{"Five", "5.1", false}, VersionCase{"Malformed", "six", false}),
    CaseName());

// A deletion that did not happen must not turn the failure into success.
struct UndeletedCase {
  const char* name;
  // The spoil function changes the pipeline so the deletion cannot happen.
  void (*spoil)(CFakePipeline&);
  std::size_t controls;  // commands that reached the printer
};

class XpsPartFilterUndeletedJob : public ::testing::TestWithParam<UndeletedCase> {};

TEST_P(XpsPartFilterUndeletedJob, FallsBackToShutdownWithTheOriginalFailure) {
  CScopedEnvironment version("XPSWM_OS_VERSION", kDeletingSystem);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  pipeline.consumer->FailAt(Call::SendFixedPage, 0, E_ACCESSDENIED);
  GetParam().spoil(pipeline);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), E_ACCESSDENIED);

  // Only when the spooler itself refuses does a command reach the printer. In every other case the
  // handle or job id could not be read, so nothing is sent.
  EXPECT_EQ(pipeline.printer.Controls().size(), GetParam().controls);
  // Every cause falls back to shutdown with the original send failure, not with the cause that
  // prevented the deletion.
  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_ACCESSDENIED});
  EXPECT_EQ(pipeline.consumer->Calls().back(), Call::CloseSender);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, XpsPartFilterUndeletedJob,
    ::testing::Values(
        UndeletedCase{"SpoolerRefuses", [](CFakePipeline& p) { p.printer.FailWith(ERROR_ACCESS_DENIED); }, 1},
        UndeletedCase{"NoPrinterHandle", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"PrinterHandle"); }, 0},
        UndeletedCase{"PrinterHandleNotAHandle",
                      [](CFakePipeline& p) { p.propertyBag->SetString(u"PrinterHandle", u"\\\\server\\printer"); }, 0},
        UndeletedCase{"NullPrinterHandle", [](CFakePipeline& p) { p.propertyBag->SetHandle(u"PrinterHandle", nullptr); },
                      0},
        UndeletedCase{"NoJobId", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"JobId"); }, 0},
        UndeletedCase{"BagFails", [](CFakePipeline& p) { p.propertyBag->FailProperty(u"JobId", E_UNEXPECTED); }, 0}),
    CaseName());

TEST(XpsPartFilterFailurePath, FailingOnPartsDoneTakesTheFailurePath) {
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // A failure returned from OnPartsDone, after every part was sent, follows the same failure path.
  // On a shutting system that means a shutdown with E_FAIL.
  filter->partsDone = [] { return E_FAIL; };
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), E_FAIL);

  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_FAIL});
  EXPECT_EQ(pipeline.consumer->Calls().back(), Call::CloseSender);
}

TEST(XpsPartFilterFailurePath, HookThatThrowsFailsTheRunWithItsCode) {
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 2);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // The hook throws instead of returning. The run catches the exception and both returns and
  // reports its HRESULT.
  filter->fixedPage = [](IFixedPage*) -> HRESULT { ThrowHResult(E_OUTOFMEMORY); };
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), E_OUTOFMEMORY);

  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_OUTOFMEMORY});
  // Of the five parts, the first page failed, so the second page was never fetched.
  EXPECT_EQ(pipeline.provider->Remaining(), 1u) << "the loop stopped at the failing page";
  EXPECT_EQ(pipeline.consumer->Calls().back(), Call::CloseSender);
}

// ---------------------------------------------------------------------------
// Set-up failures: no part loop, no CloseSender

TEST(XpsPartFilterSetUp, ApartmentFailureReturnsAtOnceAndLeavesTheThreadAlone) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  HRESULT result = E_UNEXPECTED;
  HRESULT rejoin = E_UNEXPECTED;

  std::thread run([&] {
    // The thread joins the multithreaded apartment before the filter runs, so the filter's own
    // apartment request fails with RPC_E_CHANGED_MODE.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    result = filter->StartOperation();
    // Still in the multithreaded apartment: the filter did not uninitialise.
    rejoin = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    CoUninitialize();
  });
  run.join();

  EXPECT_EQ(result, RPC_E_CHANGED_MODE);
  EXPECT_EQ(rejoin, S_FALSE);
  // The failure comes before the reader is requested and before the ticket stack is prepared, yet
  // FilterFinished is still sent once.
  EXPECT_EQ(pipeline.communicator->ReaderRequests(), 0);
  EXPECT_THAT(pipeline.propertyBag->Requests(), IsEmpty()) << "the ticket stack was not prepared";
  EXPECT_THAT(filter->hooks, IsEmpty());
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
}

// Every way the preparation can fail is in stack/; one stands for them here.
TEST(XpsPartFilterSetUp, TicketStackFailureEndsTheRunWithoutShutdownOrClose) {
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  pipeline.userTicket->FailWith(E_ACCESSDENIED);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), E_ACCESSDENIED);

  // When preparing the ticket stack fails, the run ends with that code before the first part is
  // fetched. There is no shutdown request and no CloseSender.
  EXPECT_EQ(pipeline.provider->Calls(), 0u);
  EXPECT_THAT(pipeline.consumer->Calls(), IsEmpty());
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

TEST(XpsPartFilterSetUp, WithoutInitializationThereIsNothingToRun) {
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // Without Initialize the run returns E_PENDING and no hook runs.
  EXPECT_EQ(RunFilter(filter), E_PENDING);
  EXPECT_THAT(filter->hooks, IsEmpty());
}

struct AcquireCase {
  const char* name;
  const char* version;
  // The spoil function breaks how the reader or writer is obtained before the run.
  void (*spoil)(CFakePipeline&);
  HRESULT result;
  std::vector<HRESULT> shutdowns;
  // This is the number of delete commands expected to reach the printer.
  std::size_t deletions;
};

class XpsPartFilterAcquire : public ::testing::TestWithParam<AcquireCase> {};

TEST_P(XpsPartFilterAcquire, FailureEndsTheRunBeforeTheLoop) {
  const AcquireCase& test = GetParam();
  CScopedEnvironment version("XPSWM_OS_VERSION", test.version);
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  test.spoil(pipeline);
  // The reference counts are taken before Initialize, so after the filter is released the test can
  // prove that every reference it took was given back.
  const ULONG providerReferences = pipeline.provider->References();
  const ULONG consumerReferences = pipeline.consumer->References();
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), test.result);

  EXPECT_EQ(pipeline.managerControl->ShutdownReasons(), test.shutdowns);
  EXPECT_EQ(pipeline.printer.Controls().size(), test.deletions);
  EXPECT_EQ(pipeline.provider->Calls(), 0u);
  EXPECT_THAT(pipeline.consumer->Calls(), IsEmpty());
  EXPECT_THAT(pipeline.propertyBag->Requests(), Not(Contains(u"PerUserPrintTicket")))
      << "the ticket stack was not prepared";
  EXPECT_THAT(filter->hooks, IsEmpty());
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  // Whatever was handed out was given back.
  filter.Release();
  EXPECT_EQ(pipeline.provider->References(), providerReferences);
  EXPECT_EQ(pipeline.consumer->References(), consumerReferences);
}

// This installs a part that answers none of the XPS interfaces, as either the reader or the
// writer.
void NotXps(CFakePipeline& pipeline, bool reader) {
  CComPtr<CFakeUnknownPart> stranger = MakeFake<CFakeUnknownPart>();
  if (reader) {
    pipeline.communicator->SetReader(stranger);
  } else {
    pipeline.communicator->SetWriter(stranger);
  }
}

// A failed request returns its own code with neither shutdown nor deletion, whatever the version.
// A non-XPS or null reader gives E_FAIL with shutdown on a shutting system and S_FALSE with
// deletion on a deleting one. A refused deletion falls back to shutdown with E_FAIL.
INSTANTIATE_TEST_SUITE_P(
    Cases, XpsPartFilterAcquire,
    ::testing::Values(
        AcquireCase{"ReaderRequestFails", kDeletingSystem,
                    [](CFakePipeline& p) { p.communicator->FailRequestReaderWith(E_ACCESSDENIED); }, E_ACCESSDENIED,
                    {}, 0},
        AcquireCase{"WriterRequestFails", kDeletingSystem,
                    [](CFakePipeline& p) { p.communicator->FailRequestWriterWith(E_OUTOFMEMORY); }, E_OUTOFMEMORY,
                    {}, 0},
        AcquireCase{"ReaderNotXpsShuts", kShuttingSystem, [](CFakePipeline& p) { NotXps(p, true); }, E_FAIL, {E_FAIL},
                    0},
        AcquireCase{"WriterNotXpsShuts", kShuttingSystem, [](CFakePipeline& p) { NotXps(p, false); }, E_FAIL,
                    {E_FAIL}, 0},
        AcquireCase{"NullReaderShuts", kShuttingSystem, [](CFakePipeline& p) { p.communicator->SetReader(nullptr); },
                    E_FAIL, {E_FAIL}, 0},
        AcquireCase{"ReaderNotXpsDeletes", kDeletingSystem, [](CFakePipeline& p) { NotXps(p, true); }, S_FALSE, {},
                    1},
        AcquireCase{"WriterNotXpsDeletes", kDeletingSystem, [](CFakePipeline& p) { NotXps(p, false); }, S_FALSE, {},
                    1},
        AcquireCase{"NotXpsUndeletedShuts", kDeletingSystem,
                    [](CFakePipeline& p) {
                      NotXps(p, true);
                      p.printer.FailWith(ERROR_ACCESS_DENIED);
                    },
                    E_FAIL, {E_FAIL}, 1}),
    CaseName());

TEST(XpsPartFilterAcquireOrder, ReaderFailureDoesNotAskForAWriter) {
  CFakePipeline pipeline;
  pipeline.communicator->FailRequestReaderWith(E_ACCESSDENIED);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  // The reader is requested before the writer, so when the reader fails the writer is never
  // requested.
  EXPECT_EQ(filter->AcquireReaderWriter(), E_ACCESSDENIED);
  EXPECT_EQ(pipeline.communicator->WriterRequests(), 0);
}

// ---------------------------------------------------------------------------
// RemoveJob

struct RemoveJobCase {
  const char* name;
  void (*spoil)(CFakePipeline&);
  HRESULT result;
  bool reachesPrinter;
  bool impersonates;
};

class XpsPartFilterRemoveJob : public ::testing::TestWithParam<RemoveJobCase> {};

TEST_P(XpsPartFilterRemoveJob, DeletesAsTheSubmittingUser) {
  const RemoveJobCase& test = GetParam();
  CFakePipeline pipeline;
  test.spoil(pipeline);
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  // RemoveJob is called directly, without a run.
  EXPECT_EQ(filter->RemoveJob(), test.result);

  ASSERT_EQ(pipeline.printer.Controls().size(), test.reachesPrinter ? 1u : 0u);
  if (test.reachesPrinter) {
    const CFakeSpoolerPrinter::Control& control = pipeline.printer.Controls()[0];
    EXPECT_EQ(control.jobId, CFakePipeline::kJobId);
    EXPECT_EQ(control.command, JOB_CONTROL_DELETE);
    // The delete command carries the user token only when that token could be read as a handle.
    // Otherwise it is sent without impersonation.
    EXPECT_EQ(control.user, test.impersonates ? pipeline.UserToken() : nullptr);
  }
  EXPECT_EQ(GetImpersonatedUser(), nullptr) << "impersonation must be reverted";
}

// A completed deletion returns S_FALSE. A spooler refusal returns S_OK, which the UndeletedCase
// table shows is not treated as a deletion. A missing handle or job id gives ERROR_NOT_FOUND, a
// value of the wrong type gives E_INVALIDARG, and a failure from the property bag is returned as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, XpsPartFilterRemoveJob,
    ::testing::Values(
        RemoveJobCase{"Deleted", [](CFakePipeline&) {}, S_FALSE, true, true},
        RemoveJobCase{"SpoolerRefusesIsStillSuccess", [](CFakePipeline& p) { p.printer.FailWith(ERROR_ACCESS_DENIED); },
                      S_OK, true, true},
        RemoveJobCase{"NoTokenDeletesUnimpersonated",
                      [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"UserSecurityToken"); }, S_FALSE, true,
                      false},
        RemoveJobCase{"TokenNotAHandleIsNoToken",
                      [](CFakePipeline& p) { p.propertyBag->SetUInt32(u"UserSecurityToken", 7); }, S_FALSE, true, false},
        RemoveJobCase{"NoPrinterHandle", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"PrinterHandle"); },
                      HRESULT_FROM_WIN32(ERROR_NOT_FOUND), false, false},
        RemoveJobCase{"PrinterHandleFails",
                      [](CFakePipeline& p) { p.propertyBag->FailProperty(u"PrinterHandle", E_ACCESSDENIED); },
                      E_ACCESSDENIED, false, false},
        RemoveJobCase{"PrinterHandleNotAHandle",
                      [](CFakePipeline& p) { p.propertyBag->SetString(u"PrinterHandle", u"printer"); }, E_INVALIDARG,
                      false, false},
        RemoveJobCase{"NoJobId", [](CFakePipeline& p) { p.propertyBag->DeleteProperty(u"JobId"); },
                      HRESULT_FROM_WIN32(ERROR_NOT_FOUND), false, false},
        RemoveJobCase{"JobIdNotANumber", [](CFakePipeline& p) { p.propertyBag->SetString(u"JobId", u"42"); },
                      E_INVALIDARG, false, false}),
    CaseName());

TEST(XpsPartFilterRemoveJobInputs, ReadsTheTokenThenTheHandleThenTheJob) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  ASSERT_EQ(filter->RemoveJob(), S_FALSE);
  // The property bag is read in a fixed order: the token first, then the printer handle, then the
  // job id.
  EXPECT_THAT(pipeline.propertyBag->Requests(), ElementsAre(u"UserSecurityToken", u"PrinterHandle", u"JobId"));
}

TEST(XpsPartFilterRemoveJobInputs, WithoutPropertyBagIsNotSetUp) {
  CComPtr<CScriptedFilter> filter = MakeFilter();
  // Without Initialize there is no property bag to read, so RemoveJob returns E_PENDING.
  EXPECT_EQ(filter->RemoveJob(), E_PENDING);
}

}  // namespace
