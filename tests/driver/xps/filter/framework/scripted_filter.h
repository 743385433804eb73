#pragma once
// CScriptedFilter: a filter built on the framework alone (so a pass-through
// filter) whose hooks record that they ran and can be told to fail or throw,
// and whose protected operations (the print-ticket stack among them) are
// reachable from tests. Plus RunFilter,
// which runs StartOperation on a thread of its own, as the pipeline does.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver/xps/filter/framework/xps_part_filter.h"
#include "tests/support/fake_unknown.h"

class CScriptedFilter final : public CXpsPartFilter {
 public:
  using CXpsPartFilter::AcquireReaderWriter;
  using CXpsPartFilter::Consumer;
  using CXpsPartFilter::ExplainFailure;
  using CXpsPartFilter::OnFixedDocument;
  using CXpsPartFilter::OnFixedDocumentSequence;
  using CXpsPartFilter::OnXpsDocument;
  using CXpsPartFilter::PrepareTicketStack;
  using CXpsPartFilter::RemoveJob;
  using CXpsPartFilter::TicketStack;

  // Replaces the result of OnPartsDone when set.
  std::function<HRESULT()> partsDone;
  // Runs instead of sending a page when set (it may throw).
  std::function<HRESULT(IFixedPage*)> fixedPage;
  // The hooks that ran, in order.
  std::vector<std::string> hooks;

  HRESULT OnPartsDone() override {
    hooks.emplace_back("OnPartsDone");
    return partsDone ? partsDone() : CXpsPartFilter::OnPartsDone();
  }
  HRESULT OnFixedPage(IFixedPage* page) override {
    hooks.emplace_back("OnFixedPage");
    return fixedPage ? fixedPage(page) : CXpsPartFilter::OnFixedPage(page);
  }
};

// StartOperation on a new thread; its result.
inline HRESULT RunFilter(IPrintPipelineFilter* filter) {
  HRESULT result = E_UNEXPECTED;
  std::thread run([&] { result = filter->StartOperation(); });
  run.join();
  return result;
}
