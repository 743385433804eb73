#include "platform/uniscribe/shaped_run_cache.h"

#include <functional>
#include <string>

#include "platform/gdi/bounded_cache.h"

namespace {

// The font's address is a sound key: each kept outcome holds its shaping
// font, so the address is not reused while the key is kept.
struct ShapedRunKey {
  const CShapingFont* font = nullptr;
  WORD script = 0;
  bool rightToLeft = false;
  std::u16string text;

  bool operator==(const ShapedRunKey& other) const = default;
};

struct ShapedRunKeyHash {
  std::size_t operator()(const ShapedRunKey& key) const {
    return std::hash<std::u16string>()(key.text) ^ (std::hash<const CShapingFont*>()(key.font) << 1) ^
           (static_cast<std::size_t>(key.script) << 2) ^ static_cast<std::size_t>(key.rightToLeft);
  }
};

// The outcome, and the shaping font it was shaped with, kept alive with it.
struct KeptOutcome {
  std::shared_ptr<const CShapingFont> font;
  std::shared_ptr<const ShapingOutcome> outcome;
};

CBoundedCache<ShapedRunKey, KeptOutcome, ShapedRunKeyHash>& Cache() {
  static CBoundedCache<ShapedRunKey, KeptOutcome, ShapedRunKeyHash> cache(kRememberedRuns);
  return cache;
}

ShapedRunKey KeyOf(const CScriptCache& cache, std::u16string_view text, WORD script, bool rightToLeft) {
  return ShapedRunKey{cache.Shaping().get(), script, rightToLeft, std::u16string(text)};
}

}  // namespace

std::shared_ptr<const ShapingOutcome> FindShapingOutcome(const CScriptCache& cache, std::u16string_view text,
                                                         WORD script, bool rightToLeft) {
  const std::optional<KeptOutcome> kept = Cache().Find(KeyOf(cache, text, script, rightToLeft));
  return kept ? kept->outcome : nullptr;
}

std::shared_ptr<const ShapingOutcome> KeepShapingOutcome(const CScriptCache& cache, std::u16string_view text,
                                                         WORD script, bool rightToLeft,
                                                         std::shared_ptr<const ShapingOutcome> outcome) {
  return Cache().Insert(KeyOf(cache, text, script, rightToLeft), KeptOutcome{cache.Shaping(), std::move(outcome)})
      .outcome;
}
