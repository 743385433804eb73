// The reason a failed run leaves in the property bag: the part being
// processed, the code with its meaning, and what the hook said, written
// before the job is deleted or shut down; nothing for a run that succeeded
// or was cancelled.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/pipeline/filter.h"
#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_pipeline.h"
#include "tests/support/scoped_environment.h"

namespace {

using Call = CFakeConsumer::Call;

// The reason in the bag, or nullopt when there is none.
std::optional<std::u16string> ReasonIn(CFakePropertyBag* bag) {
  // Gives nullopt both when the bag has no reason and when the value is not a non-null BSTR;
  // SysStringLen takes the stored length, and VariantClear releases whatever GetProperty put in
  // the variant.
  VARIANT value;
  if (FAILED(bag->GetProperty(kFilterFailureReason, &value))) return std::nullopt;
  std::optional<std::u16string> reason;
  if (value.vt == VT_BSTR && value.bstrVal) reason = std::u16string(value.bstrVal, SysStringLen(value.bstrVal));
  VariantClear(&value);
  return reason;
}

// Each case sets the system version, arranges faults on the fake pipeline or filter before
// Initialize, and gives the expected reason, or nullopt for none.
struct ReasonCase {
  const char* name;
  const char* system;  // the operating-system version: deleting or shutting down
  std::function<void(CFakePipeline&, CScriptedFilter&)> arrange;
  std::optional<std::u16string> reason;
};

class FailureReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReason, IsLeftInThePropertyBag) {
  // The version is set only for this test's scope; 6.0 and 5.1 must leave the same reason.
  CScopedEnvironment version("XPSWM_OS_VERSION", GetParam().system);
  CFakePipeline pipeline;
  // One document of two pages, which is where the /Documents/1 and /Pages/2 part names in the
  // expected reasons come from.
  pipeline.ScriptJob(1, 2);
  CComPtr<CScriptedFilter> filter;
  // Attach adopts the reference that new gives, without adding another.
  filter.Attach(new CScriptedFilter());
  GetParam().arrange(pipeline, *filter);
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  RunFilter(filter);
  EXPECT_EQ(ReasonIn(pipeline.propertyBag), GetParam().reason);
}

// The second page's hook fails, saying why.
void FailSecondPage(CFakePipeline&, CScriptedFilter& filter) {
  // The mutable counter forwards page 1 and fails page 2; of the two explanations only the first
  // reaches the expected reason.
  filter.fixedPage = [&filter, pages = 0](IFixedPage* page) mutable -> HRESULT {
    if (++pages == 1) return filter.Consumer()->SendFixedPage(page);
    filter.ExplainFailure(u"not well-formed (invalid token) at line 4, column 12");
    filter.ExplainFailure(u"an outer layer's words do not replace the inner ones");
    return E_ACCESSDENIED;
  };
}

// A reason reads part name, HRESULT in hex with its meaning, then the hook's words when there are
// any.
const ReasonCase kReasons[] = {
    {"HookThatExplainsOnADeletingSystem", "6.0", FailSecondPage,
     u"/Documents/1/Pages/2.fpage: 0x80070005 (access denied): not well-formed (invalid token) at line 4, column 12"},
    {"HookThatExplainsOnAShuttingSystem", "5.1", FailSecondPage,
     u"/Documents/1/Pages/2.fpage: 0x80070005 (access denied): not well-formed (invalid token) at line 4, column 12"},
    {"ConsumerFailureWithoutWords", "6.0",
     [](CFakePipeline& pipeline, CScriptedFilter&) {
       // Failing the first SendFixedDocument call names the document part, with no words after the
       // code.
       pipeline.consumer->FailAt(Call::SendFixedDocument, 0, E_OUTOFMEMORY);
     },
     u"/Documents/1/FixedDocument.fdoc: 0x8007000E (out of memory)"},
    {"WordsOfAPageThatWentOnAreForgotten", "6.0",
     [](CFakePipeline&, CScriptedFilter& filter) {
       filter.fixedPage = [&filter, pages = 0](IFixedPage* page) mutable -> HRESULT {
         // Words given on a page that is then sent on are dropped, so page 2's failure carries
         // none, and an unknown code reads "(no description)".
         if (++pages == 1) {
           filter.ExplainFailure(u"a step that failed without failing the page");
           return filter.Consumer()->SendFixedPage(page);
         }
         return MakeHResult(0x80041234u);
       };
     },
     u"/Documents/1/Pages/2.fpage: 0x80041234 (no description)"},
    {"ProviderFailure", "6.0",
     [](CFakePipeline& pipeline, CScriptedFilter&) { pipeline.provider->AddFailure(E_FAIL); },
     u"0x80004005 (unspecified failure): the previous filter could not hand out the next part"},
    {"UserTicketFailure", "6.0",
     [](CFakePipeline& pipeline, CScriptedFilter&) { pipeline.userTicket->FailWith(E_ACCESSDENIED); },
     u"the per-user print ticket: 0x80070005 (access denied)"},
    {"Cancelled", "6.0",
     [](CFakePipeline& pipeline, CScriptedFilter&) {
       // A cancelled print counts as no failure: the bag gets no reason.
       pipeline.provider->AddFailure(HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED));
     },
     std::nullopt},
    {"Succeeded", "6.0", [](CFakePipeline&, CScriptedFilter&) {}, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Runs, FailureReason, ::testing::ValuesIn(kReasons), CaseName());

}  // namespace
