#pragma once
// The runs shaped before, kept. Shaping one text with one shaping font, in
// one script and direction, always gives the same run, and font selection
// shapes the same text with every installed face again for every mark it
// prepares. So the outcome of shaping is kept, keyed by all it depends on:
// at most kRememberedRuns of them, the least recently used forgotten first,
// and only for texts of at most kLongestRememberedText UTF-16 units, which
// bounds what one entry holds (a watermark's text is far shorter).

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/uniscribe/script_cache.h"

inline constexpr std::size_t kRememberedRuns = 2048;
inline constexpr std::size_t kLongestRememberedText = 64;

// What shaping a text gives: its run, or that the font lacks the text's
// complex script.
struct ShapingOutcome {
  bool scriptMissing = false;
  ShapedRun run;
};

// The kept outcome, if any (null otherwise), and keeping one; used by
// ShapeOnce.
std::shared_ptr<const ShapingOutcome> FindShapingOutcome(const CScriptCache& cache, std::u16string_view text,
                                                         WORD script, bool rightToLeft);
std::shared_ptr<const ShapingOutcome> KeepShapingOutcome(const CScriptCache& cache, std::u16string_view text,
                                                         WORD script, bool rightToLeft,
                                                         std::shared_ptr<const ShapingOutcome> outcome);

// The outcome of shaping text with the cache's font in script (an index of
// the script table) and direction: the kept one, or the one shape() makes,
// which is kept. Throws what shape throws, and std::bad_alloc.
template <typename Shape>
std::shared_ptr<const ShapingOutcome> ShapeOnce(const CScriptCache& cache, std::u16string_view text, WORD script,
                                                bool rightToLeft, Shape&& shape) {
  const bool kept = text.size() <= kLongestRememberedText;
  if (kept) {
    if (auto known = FindShapingOutcome(cache, text, script, rightToLeft)) return known;
  }
  auto outcome = std::make_shared<const ShapingOutcome>(shape());
  return kept ? KeepShapingOutcome(cache, text, script, rightToLeft, std::move(outcome)) : outcome;
}
