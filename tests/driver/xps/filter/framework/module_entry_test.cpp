// The class object: what DllGetClassObject hands out, and what it leaves
// behind when it refuses. A live filter keeps GDI+ started, which is how
// these tests see whether a filter survived.

#include "driver/xps/filter/filters/watermark/module_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/pipeline/filter.h"
#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/support/fake_pipeline.h"

namespace {

using Call = CFakeConsumer::Call;
using ::testing::ElementsAre;

// The well-known identifier of the class-factory interface, which this
// module deliberately does not implement.
constexpr IID kIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

TEST(DllGetClassObject, OtherClassIsNotAvailableAndCreatesNothing) {
  // The pointer points at itself, so any write to it, nullptr included, shows up in the checks.
  void* object = &object;
  const CLSID other = {0x5028ddbe, 0x6f1f, 0x4760, {0x9f, 0xcd, 0xa7, 0x71, 0xff, 0x4f, 0x4d, 0x7e}};
  EXPECT_EQ(DllGetClassObject(other, IID_IPrintPipelineFilter, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, &object) << "the class is checked before the out pointer is touched";
  EXPECT_EQ(DllGetClassObject(other, IID_IPrintPipelineFilter, nullptr), CLASS_E_CLASSNOTAVAILABLE);
  // No filter was built: a live filter would keep GDI+ started.
  EXPECT_FALSE(GdiplusIsStarted());
}

TEST(DllGetClassObject, NullOutPointerIsRefused) {
  // The right class with a null out pointer is refused with E_POINTER before any filter is made.
  EXPECT_EQ(DllGetClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, nullptr), E_POINTER);
  EXPECT_FALSE(GdiplusIsStarted());
}

TEST(DllGetClassObject, ClassFactoryIsNotAnsweredAndNoFilterSurvives) {
  void* object = &object;
  // The out pointer is set to nullptr, and the filter built for the query is gone again, so GDI+
  // is stopped.
  EXPECT_EQ(DllGetClassObject(CLSID_XpsWatermarkFilter, kIClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_FALSE(GdiplusIsStarted());
}

TEST(DllGetClassObject, EachCallHandsOutADistinctFilter) {
  IUnknown* first = nullptr;
  IPrintPipelineFilter* second = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_XpsWatermarkFilter, IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, reinterpret_cast<void**>(&second)),
            S_OK);
  EXPECT_TRUE(GdiplusIsStarted());
  // DllCanUnloadNow answers S_OK even with two filters alive.
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "even with filters alive";

  // The first one answers the filter interface as itself, and is not the second.
  IPrintPipelineFilter* firstFilter = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IPrintPipelineFilter, reinterpret_cast<void**>(&firstFilter)), S_OK);
  // QueryInterface for the filter interface gives back the same pointer as the IUnknown, so both
  // name one object.
  EXPECT_EQ(static_cast<IUnknown*>(firstFilter), first);
  EXPECT_NE(firstFilter, second);

  // Each one is a filter of its own: initialised and shut down apart.
  CFakePipeline one;
  CFakePipeline two;
  ASSERT_EQ(one.Initialize(firstFilter), S_OK);
  ASSERT_EQ(two.Initialize(second), S_OK);
  // Shutting the first filter down sends FilterFinished to its own pipeline only.
  EXPECT_EQ(firstFilter->ShutdownOperation(), S_OK);
  EXPECT_EQ(one.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(two.managerControl->FilterFinishedCalls(), 0);

  firstFilter->Release();
  // With the QueryInterface reference gone, this release destroys the first filter, while the
  // second still keeps GDI+ started.
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_TRUE(GdiplusIsStarted()) << "the second filter is still alive";
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_FALSE(GdiplusIsStarted());
  EXPECT_EQ(two.managerControl->FilterFinishedCalls(), 1) << "sent by the destructor";
}

TEST(DllGetClassObject, TheFilterPassesAJobThroughUnchanged) {
  CFakePipeline pipeline;
  const CFakeJob job = pipeline.ScriptJob(1, 2);
  IPrintPipelineFilter* filter = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);

  EXPECT_EQ(RunFilter(filter), S_OK);
  filter->Release();

  // The consumer gets the parts in job order and then CloseSender, and each forwarded part is the
  // very object the job held.
  EXPECT_THAT(pipeline.consumer->Calls(),
              ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument,
                          Call::SendFixedPage, Call::SendFixedPage, Call::CloseSender));
  for (std::size_t i = 0; i < job.parts.size(); ++i) {
    EXPECT_EQ(pipeline.consumer->Records()[i].part.Get(), job.parts[i].Get());
  }
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_FALSE(GdiplusIsStarted());
}

TEST(DllMain, AgreesToEveryReason) {
  // Reasons 0 to 3 are process detach, process attach, thread attach and thread detach, and each
  // one is accepted.
  for (DWORD reason : {0u, 1u, 2u, 3u}) EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << reason;
}

}  // namespace
