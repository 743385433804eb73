// GetOutlineTextMetricsW on the font selected into a context.

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/com/hresult.h"
#include "platform/gdi/font_metrics.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/kernel/kernel.h"

UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics) {
  // The shared pointer keeps the font alive while the block is built, even if it is deleted
  // meanwhile.
  const std::shared_ptr<const CFontObject> font = SelectedFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  try {
    const std::vector<BYTE> block = BuildOutlineTextMetrics(*font);
    // The whole block is built even for a size query, because its length includes the strings; a
    // size of 0 counts as a query.
    if (!metrics || size == 0) return static_cast<UINT>(block.size());
    // A smaller size copies only a prefix of the block and returns that count.
    const UINT copied = std::min<UINT>(size, static_cast<UINT>(block.size()));
    std::memcpy(metrics, block.data(), copied);
    return copied;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
