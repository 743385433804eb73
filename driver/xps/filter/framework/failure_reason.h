#pragma once
// CFailureReason: why a run failed, in words a user can act on: the place
// (the name of the part being processed, or what the filter was doing),
// the HRESULT with its meaning, and the underlying reason where one is
// known (a parser's message with line and column). The part loop collects
// it while a part is processed and publishes it to the pipeline's property
// bag before it ends a failed run (see kFilterFailureReason in
// platform/pipeline/filter.h).

#include <string>

#include "platform/com/hresult.h"

class CFailureReason {
 public:
  // Forgets the place and detail of an earlier part.
  void Clear();
  void SetPlace(std::u16string place) { place_ = std::move(place); }
  // The underlying reason; the first one given for a part is kept, as the
  // innermost layer knows best what went wrong.
  void SetDetail(std::u16string detail);
  bool HasPlace() const { return !place_.empty(); }

  // One line: "PLACE: 0xXXXXXXXX (MEANING): DETAIL", without the place or
  // the detail when they are unknown. Throws std::bad_alloc.
  std::u16string Describe(HRESULT failure) const;

 private:
  std::u16string place_;
  std::u16string detail_;
};

// A short meaning of the codes the filter meets ("out of memory"); a
// generic text for any other.
const char16_t* HResultMeaning(HRESULT hr);
