// What the filter holds from InitializeFilter, and FilterFinished: sent once,
// by the run, ShutdownOperation or the destructor, whichever comes first.

#include "driver/xps/filter/framework/pipeline_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_pipeline.h"

namespace {

using ::testing::ElementsAre;

// Attach adopts the new object without adding a reference, so releasing the returned pointer
// destroys the filter. The lifetime tests rely on this.
CComPtr<CScriptedFilter> MakeFilter() {
  CComPtr<CScriptedFilter> filter;
  filter.Attach(new CScriptedFilter());
  return filter;
}

// Each flag says whether InitializeFilter gets the pipeline's real object (true) or null (false)
// for that argument.
struct NullArgumentCase {
  const char* name;
  bool communicator;
  bool propertyBag;
  bool managerControl;
};

class PipelineFilterInitialize : public ::testing::TestWithParam<NullArgumentCase> {
 protected:
  HRESULT InitializeWith(IPrintPipelineFilter* filter, CFakePipeline& pipeline) {
    const NullArgumentCase& test = GetParam();
    return filter->InitializeFilter(test.communicator ? pipeline.communicator.Get() : nullptr,
                                    test.propertyBag ? pipeline.propertyBag.Get() : nullptr,
                                    test.managerControl ? pipeline.managerControl.Get() : nullptr);
  }
};

// The filter is first initialized with all three objects from earlier, then called again with a
// null among later's. The call fails, the filter keeps earlier's objects, and the shutdown request
// goes to earlier's manager control.
TEST_P(PipelineFilterInitialize, NullArgumentKeepsTheEarlierReferencesAndAsksTheEarlierControlToShutDown) {
  CFakePipeline earlier;
  CFakePipeline later;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(earlier.Initialize(filter), S_OK);

  EXPECT_EQ(InitializeWith(filter, later), E_POINTER);

  EXPECT_EQ(earlier.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_POINTER});
  EXPECT_EQ(later.managerControl->ShutdownRequests(), 0);
  // A count of 1 is the fake pipeline's own reference. This shows the filter stored none of
  // later's objects, not even the non-null ones.
  EXPECT_EQ(later.communicator->References(), 1u) << "the later objects were not stored";
  EXPECT_EQ(later.propertyBag->References(), 1u);
  EXPECT_EQ(later.managerControl->References(), 1u);
  // The run still uses the earlier objects.
  EXPECT_EQ(RunFilter(filter), S_OK);
  EXPECT_EQ(earlier.communicator->ReaderRequests(), 1);
  EXPECT_EQ(later.communicator->ReaderRequests(), 0);
  EXPECT_EQ(earlier.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(later.managerControl->FilterFinishedCalls(), 0);
}

// A first InitializeFilter call with any null argument leaves the filter holding nothing. Each
// later call shows this through E_PENDING or a missing FilterFinished.
TEST_P(PipelineFilterInitialize, NullArgumentOnTheFirstCallStoresNothing) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();

  EXPECT_EQ(InitializeWith(filter, pipeline), E_POINTER);

  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_EQ(filter->RemoveJob(), E_PENDING) << "no property bag held";
  EXPECT_EQ(RunFilter(filter), E_PENDING) << "no communicator held";
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 0) << "no manager control held";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, PipelineFilterInitialize,
    ::testing::Values(NullArgumentCase{"Communicator", false, true, true},
                      NullArgumentCase{"PropertyBag", true, false, true},
                      NullArgumentCase{"ManagerControl", true, true, false},
                      NullArgumentCase{"All", false, false, false}),
    CaseName());

TEST(PipelineFilterInitializeAgain, ReplacesAndReleasesTheEarlierObjects) {
  CFakePipeline earlier;
  CFakePipeline later;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(earlier.Initialize(filter), S_OK);
  // Two references: the pipeline's own and the one the filter took in InitializeFilter.
  EXPECT_EQ(earlier.managerControl->References(), 2u);

  ASSERT_EQ(later.Initialize(filter), S_OK);

  // Back to 1 each: a successful second initialization releases all three earlier objects.
  EXPECT_EQ(earlier.communicator->References(), 1u);
  EXPECT_EQ(earlier.propertyBag->References(), 1u);
  EXPECT_EQ(earlier.managerControl->References(), 1u);
  EXPECT_EQ(RunFilter(filter), S_OK);
  EXPECT_EQ(later.communicator->ReaderRequests(), 1);
  EXPECT_EQ(later.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(earlier.managerControl->FilterFinishedCalls(), 0);
}

TEST(PipelineFilterLifetime, DestructionOfAFilterNeverRunSendsFilterFinishedAndReleasesEverything) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  // Drops the only reference, so the destructor runs here and must send FilterFinished itself.
  filter.Release();

  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_EQ(pipeline.communicator->References(), 1u);
  EXPECT_EQ(pipeline.propertyBag->References(), 1u);
  EXPECT_EQ(pipeline.managerControl->References(), 1u);
}

TEST(PipelineFilterLifetime, FilterFinishedIsSentOnceWhateverEndsFirst) {
  CFakePipeline pipeline;
  CComPtr<CScriptedFilter> filter = MakeFilter();
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(filter->ShutdownOperation(), S_OK);
  // A repeated shutdown still returns S_OK, and the count below shows it sends nothing more.
  EXPECT_EQ(filter->ShutdownOperation(), S_OK);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);

  // A run after the shutdown drops every part and does not finish again.
  pipeline.ScriptJob(1, 1);
  EXPECT_EQ(RunFilter(filter), S_OK);
  // After a shutdown only CloseSender reaches the consumer; the one scripted page is dropped.
  EXPECT_THAT(pipeline.consumer->Calls(), ElementsAre(CFakeConsumer::Call::CloseSender));
  filter.Release();
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

TEST(PipelineFilterLifetime, ShutdownBeforeInitializationIsNotRemembered) {
  CComPtr<CScriptedFilter> filter = MakeFilter();
  EXPECT_EQ(filter->ShutdownOperation(), S_OK);

  // With no manager control to tell, nothing was finished: a later run goes
  // through every part and finishes once.
  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  EXPECT_EQ(RunFilter(filter), S_OK);
  // The page was sent, so the shutdown before initialization did not mark the filter as stopped.
  EXPECT_EQ(pipeline.consumer->Count(CFakeConsumer::Call::SendFixedPage), 1u);
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
}

}  // namespace
