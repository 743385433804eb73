// ScriptLayout: the visual order of runs from their embedding levels.

#include <algorithm>
#include <new>
#include <vector>

#include "platform/uniscribe/usp.h"

HRESULT ScriptLayout(int cRuns, const BYTE* pbLevel, int* piVisualToLogical, int* piLogicalToVisual) {
  if (cRuns < 1 || !pbLevel) return E_INVALIDARG;
  try {
    const auto count = static_cast<std::size_t>(cRuns);
    std::vector<int> visual(count);
    for (std::size_t i = 0; i < count; ++i) visual[i] = static_cast<int>(i);
    const BYTE highest = *std::max_element(pbLevel, pbLevel + count);
    BYTE lowestOdd = 0xFF;
    for (std::size_t i = 0; i < count; ++i) {
      if (pbLevel[i] & 1) lowestOdd = std::min(lowestOdd, pbLevel[i]);
    }
    // From the highest level down to the lowest odd one, reverse every
    // longest sequence of runs at that level or higher.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
      std::size_t start = 0;
      while (start < count) {
        if (pbLevel[visual[start]] < level) {
          ++start;
          continue;
        }
        std::size_t end = start;
        while (end < count && pbLevel[visual[end]] >= level) ++end;
        std::reverse(visual.begin() + static_cast<std::ptrdiff_t>(start), visual.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
      }
    }
    for (std::size_t v = 0; v < count; ++v) {
      if (piVisualToLogical) piVisualToLogical[v] = visual[v];
      if (piLogicalToVisual) piLogicalToVisual[visual[v]] = static_cast<int>(v);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
