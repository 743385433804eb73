#include "platform/uniscribe/script_cache.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <hb-ot.h>

#include "platform/gdi/object_table.h"

namespace {

// HarfBuzz positions are in 1/64 pixel, FreeType's 26.6 format.
constexpr int kSubpixels = 64;

}  // namespace

HRESULT CScriptCache::Get(HDC dc, SCRIPT_CACHE* cache, CScriptCache*& data) {
  if (!cache) return E_POINTER;
  if (*cache) {
    data = static_cast<CScriptCache*>(*cache);
    return S_OK;
  }
  if (!dc) return E_PENDING;
  const std::shared_ptr<const CFontObject> selected = SelectedFont(dc);
  if (!selected) return E_HANDLE;
  try {
    std::unique_ptr<CScriptCache> made(new CScriptCache());
    made->realised_ = selected->realised;
    const std::unique_ptr<hb_blob_t, HbBlobDeleter> blob(
        hb_blob_create_from_file_or_fail(made->realised_->FilePath().c_str()));
    if (!blob) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    made->face_.reset(hb_face_create(blob.get(), static_cast<unsigned>(made->realised_->CollectionIndex())));
    made->font_.reset(hb_font_create(made->face_.get()));
    // HarfBuzz answers a failed allocation with its empty singletons.
    if (made->face_.get() == hb_face_get_empty() || made->font_.get() == hb_font_get_empty()) {
      throw std::bad_alloc();
    }
    const int scale = made->realised_->PixelsPerEm() * kSubpixels;
    hb_font_set_scale(made->font_.get(), scale, scale);
    if (const int instance = made->realised_->NamedInstance()) {
      hb_font_set_var_named_instance(made->font_.get(), static_cast<unsigned>(instance - 1));
    }
    data = made.release();
    *cache = data;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}

WORD CScriptCache::NominalGlyph(hb_codepoint_t codePoint) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_.get(), codePoint, &glyph) || glyph > 0xFFFF) return 0;
  return static_cast<WORD>(glyph);
}

int CScriptCache::Advance(WORD glyph) const { return Pixels(hb_font_get_glyph_h_advance(font_.get(), glyph)); }

bool CScriptCache::IsMark(WORD glyph) const {
  return hb_ot_layout_get_glyph_class(face_.get(), glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
}

LONG CScriptCache::Pixels(hb_position_t value) {
  return static_cast<LONG>(std::lround(static_cast<double>(value) / kSubpixels));
}

void CScriptCache::RememberPlacement(const ShapedRun& run) {
  placedGlyphs_ = run.glyphs;
  placedAdvances_ = run.advances;
  placedOffsets_ = run.offsets;
}

bool CScriptCache::RecallPlacement(const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const {
  if (static_cast<std::size_t>(count) != placedGlyphs_.size() ||
      !std::equal(placedGlyphs_.begin(), placedGlyphs_.end(), glyphs)) {
    return false;
  }
  std::copy(placedAdvances_.begin(), placedAdvances_.end(), advances);
  std::copy(placedOffsets_.begin(), placedOffsets_.end(), offsets);
  return true;
}

HRESULT ScriptFreeCache(SCRIPT_CACHE* psc) {
  if (!psc) return E_INVALIDARG;
  delete static_cast<CScriptCache*>(*psc);
  *psc = nullptr;
  return S_OK;
}
