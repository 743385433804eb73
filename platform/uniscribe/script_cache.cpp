/*
 * Backs a SCRIPT_CACHE handle with a CScriptCache made on first use and stored in the handle, so
 * later calls reach the same object without the device context. Glyph lookups, advances and mark
 * classes all go through the shared HarfBuzz font and face, with positions rounded from 1/64
 * pixel. ScriptShape records each run's placement through RememberPlacement, and ScriptPlace reads
 * it back through RecallPlacement for the same glyphs.
 */
#include "platform/uniscribe/script_cache.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <hb-ot.h>

#include "platform/gdi/object_table.h"

HRESULT CScriptCache::Get(HDC dc, SCRIPT_CACHE* cache, CScriptCache*& data) {
  if (!cache) return E_POINTER;
  // A filled handle is returned without looking at dc, so the cache keeps the font it was first
  // made with.
  if (*cache) {
    data = static_cast<CScriptCache*>(*cache);
    return S_OK;
  }
  if (!dc) return E_PENDING;
  const std::shared_ptr<const CFontObject> selected = SelectedFont(dc);
  if (!selected) return E_HANDLE;
  try {
    // The unique_ptr frees the new object if For throws before the handle takes ownership.
    std::unique_ptr<CScriptCache> made(new CScriptCache());
    made->shaping_ = CShapingFont::For(*selected->realised);
    data = made.release();
    *cache = data;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}

WORD CScriptCache::NominalGlyph(hb_codepoint_t codePoint) const {
  hb_codepoint_t glyph = 0;
  // A glyph id above 0xFFFF cannot fit a WORD and is treated as missing.
  if (!hb_font_get_nominal_glyph(Font(), codePoint, &glyph) || glyph > 0xFFFF) return 0;
  return static_cast<WORD>(glyph);
}

int CScriptCache::Advance(WORD glyph) const { return Pixels(hb_font_get_glyph_h_advance(Font(), glyph)); }

bool CScriptCache::IsMark(WORD glyph) const {
  return hb_ot_layout_get_glyph_class(shaping_->Face(), glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
}

LONG CScriptCache::Pixels(hb_position_t value) {
  // Rounds half away from zero: 96 gives 1.5 and then 2, and -96 gives -2.
  return static_cast<LONG>(std::lround(static_cast<double>(value) / CShapingFont::kSubpixels));
}

void CScriptCache::RememberPlacement(const ShapedRun& run) {
  placedGlyphs_ = run.glyphs;
  placedAdvances_ = run.advances;
  placedOffsets_ = run.offsets;
}

bool CScriptCache::RecallPlacement(const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const {
  // Only one run is remembered, and it matches only when the count and every glyph are equal.
  if (static_cast<std::size_t>(count) != placedGlyphs_.size() ||
      !std::equal(placedGlyphs_.begin(), placedGlyphs_.end(), glyphs)) {
    return false;
  }
  // Writes count entries into each output array.
  std::copy(placedAdvances_.begin(), placedAdvances_.end(), advances);
  std::copy(placedOffsets_.begin(), placedOffsets_.end(), offsets);
  return true;
}

HRESULT ScriptFreeCache(SCRIPT_CACHE* psc) {
  if (!psc) return E_INVALIDARG;
  // Deleting a null pointer does nothing, so freeing an empty handle also succeeds.
  delete static_cast<CScriptCache*>(*psc);
  *psc = nullptr;
  return S_OK;
}
