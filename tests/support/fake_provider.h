#pragma once
// CFakeProvider: hands out a scripted list of parts and results.
//
// Each GetXpsPart takes the next step of the script: a part (handed out with
// a reference), a failure HRESULT (no part), or an early end (S_OK, no
// part). Past the script every call is the end. The provider counts its
// calls and, once it has answered a failure, the parts it still hands out
// (the parts a cancelled filter drains). A hook run at the start of each call
// lets a test act at a precise moment of the loop (for example call
// ShutdownOperation). Used on one thread.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/pipeline/xps_parts.h"
#include "tests/support/fake_unknown.h"

class CFakeProvider final : public CFakeUnknown<IXpsDocumentProvider> {
 public:
  HRESULT GetXpsPart(IUnknown** part) override;

  // Script steps, in order.
  void AddPart(IUnknown* part);
  void AddFailure(HRESULT failure);
  void AddEnd();

  // Runs at the start of every GetXpsPart with the call's index (from 0).
  void OnCall(std::function<void(std::size_t call)> hook) { hook_ = std::move(hook); }

  std::size_t Calls() const { return calls_; }
  std::size_t PartsHandedOut() const { return handedOut_; }
  // Parts handed out after the first failure was answered.
  std::size_t DrainedParts() const { return drained_; }
  // Script steps not taken yet.
  std::size_t Remaining() const { return script_.size() - next_; }

 private:
  struct Step {
    CComPtr<IUnknown> part;
    HRESULT result = S_OK;
  };

  std::vector<Step> script_;
  std::size_t next_ = 0;
  std::size_t calls_ = 0;
  std::size_t handedOut_ = 0;
  std::size_t drained_ = 0;
  bool failed_ = false;
  std::function<void(std::size_t)> hook_;
};
