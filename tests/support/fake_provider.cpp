/*
 * Walks the script with next_, counting every call and, after a failure step, each part still
 * handed out; the hook runs before the null check.
 */
#include "tests/support/fake_provider.h"

HRESULT CFakeProvider::GetXpsPart(IUnknown** part) {
  const std::size_t call = calls_++;
  if (hook_) hook_(call);
  if (!part) return E_POINTER;
  *part = nullptr;
  if (next_ >= script_.size()) return S_OK;
  const Step& step = script_[next_++];
  if (FAILED(step.result)) {
    failed_ = true;
    return step.result;
  }
  if (!step.part) return S_OK;
  ++handedOut_;
  // Example: a script of part, failure, part gives drained_ 1 after three calls.
  if (failed_) ++drained_;
  return step.part.CopyTo(part);
}

void CFakeProvider::AddPart(IUnknown* part) { script_.push_back(Step{CComPtr<IUnknown>(part), S_OK}); }

void CFakeProvider::AddFailure(HRESULT failure) { script_.push_back(Step{nullptr, failure}); }

void CFakeProvider::AddEnd() { script_.push_back(Step{nullptr, S_OK}); }
