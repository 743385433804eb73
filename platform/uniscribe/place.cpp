// ScriptPlace: advances and offsets of a shaped run, and its ABC widths.

#include <new>

#include "platform/uniscribe/script_cache.h"
#include "platform/uniscribe/usp.h"

namespace {

// A glyph's left and right bearings in pixels: the space before its ink
// and after it, within its advance.
void Bearings(const CScriptCache& cache, WORD glyph, int advance, int& left, int& right) {
  hb_glyph_extents_t extents{};
  // A glyph without extents gets zero bearings.
  if (!hb_font_get_glyph_extents(cache.Font(), glyph, &extents)) {
    left = 0;
    right = 0;
    return;
  }
  // For example, an x_bearing of 128 and a width of 640 at 1/64 pixel give a left bearing of 2
  // and, with an advance of 14, a right bearing of 14 - 12 = 2.
  left = CScriptCache::Pixels(extents.x_bearing);
  right = advance - CScriptCache::Pixels(extents.x_bearing + extents.width);
}

}  // namespace

HRESULT ScriptPlace(HDC hdc, SCRIPT_CACHE* psc, const WORD* pwGlyphs, int cGlyphs, const SCRIPT_VISATTR* psva,
                    const SCRIPT_ANALYSIS* psa, int* piAdvance, GOFFSET* pGoffset, ABC* pABC) {
  if (!psc || !pwGlyphs || !psva || !psa || !piAdvance || !pGoffset) return E_POINTER;
  if (cGlyphs < 1) return E_INVALIDARG;
  try {
    CScriptCache* cache = nullptr;
    // With a filled handle hdc is not used; with an empty one the cache is made from hdc's font.
    const HRESULT hr = CScriptCache::Get(hdc, psc, cache);
    if (FAILED(hr)) return hr;
    // The advances and offsets ScriptShape remembered are reused only for exactly the same glyphs;
    // otherwise each glyph gets its nominal advance, zero for glyphs marked zero-width, and no
    // offset.
    if (!cache->RecallPlacement(pwGlyphs, cGlyphs, piAdvance, pGoffset)) {
      for (int i = 0; i < cGlyphs; ++i) {
        piAdvance[i] = psva[i].fZeroWidth ? 0 : cache->Advance(pwGlyphs[i]);
        pGoffset[i] = GOFFSET{0, 0};
      }
    }
    if (pABC) {
      // Summed as long so many advances add up before B is formed.
      long total = 0;
      for (int i = 0; i < cGlyphs; ++i) total += piAdvance[i];
      int left = 0;
      int right = 0;
      int ignored = 0;
      // A comes from the first glyph's left bearing and C from the last glyph's right bearing;
      // with one glyph both come from it, and B is the rest of the total advance.
      Bearings(*cache, pwGlyphs[0], piAdvance[0], left, ignored);
      Bearings(*cache, pwGlyphs[cGlyphs - 1], piAdvance[cGlyphs - 1], ignored, right);
      pABC->abcA = left;
      pABC->abcC = right;
      pABC->abcB = static_cast<UINT>(total - left - right);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
