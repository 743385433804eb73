// ScriptGetFontProperties: the glyphs of a font with a special use.

#include "platform/uniscribe/script_cache.h"
#include "platform/uniscribe/usp.h"

namespace {

constexpr hb_codepoint_t kSpace = 0x0020;
constexpr hb_codepoint_t kTatweel = 0x0640;  // the Arabic kashida
constexpr WORD kNoGlyph = 0xFFFF;

}  // namespace

HRESULT ScriptGetFontProperties(HDC hdc, SCRIPT_CACHE* psc, SCRIPT_FONTPROPERTIES* sfp) {
  if (!psc || !sfp) return E_POINTER;
  // The caller must set cBytes to the structure's size before the call.
  if (sfp->cBytes != static_cast<int>(sizeof(SCRIPT_FONTPROPERTIES))) return E_INVALIDARG;
  CScriptCache* cache = nullptr;
  const HRESULT hr = CScriptCache::Get(hdc, psc, cache);
  if (FAILED(hr)) return hr;
  // A zero glyph for the tatweel is taken to mean the font has none, so the kashida is then
  // reported as 0xFFFF with a width of 0.
  const WORD kashida = cache->NominalGlyph(kTatweel);
  sfp->wgBlank = cache->NominalGlyph(kSpace);
  sfp->wgDefault = 0;
  sfp->wgInvalid = 0;
  sfp->wgKashida = kashida == 0 ? kNoGlyph : kashida;
  sfp->iKashidaWidth = kashida == 0 ? 0 : cache->Advance(kashida);
  return S_OK;
}
