/*
 * Pairs one owned font object with the texts and glyphs drawn in it. AddGlyphs accumulates them,
 * and RefreshSubset passes all of them to the font as its subset.
 */
#include "driver/xps/filter/fonts/font_usage.h"

#include <new>

#include "driver/xps/filter/common/xd_exception.h"

CFontUsage::CFontUsage(std::unique_ptr<CEmbeddedFont> font)
    : font_(std::move(font)), subsetAllowed_(font_ && font_->IsSubsetAllowed()) {}

CFontUsage::~CFontUsage() = default;

HRESULT CFontUsage::AddGlyphs(LPCWSTR text, const WORD* glyphs, UINT count) {
  // A font that cannot be subset records nothing yet reports success.
  if (!subsetAllowed_) return S_OK;
  if (!text || (!glyphs && count > 0)) return E_POINTER;
  try {
    // Room for the glyphs first, so that nothing can fail once the text is in.
    glyphs_.reserve(glyphs_.size() + count);
    texts_.Append(text);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const CXDException& error) {
    return error.GetHResult();
  }
  // Capacity was reserved above, so this insert does not reallocate and cannot fail after the text
  // was appended.
  glyphs_.insert(glyphs_.end(), glyphs, glyphs + count);
  return S_OK;
}

HRESULT CFontUsage::RefreshSubset() {
  // With nothing recorded the font is not called at all.
  if (glyphs_.empty()) return E_INVALIDARG;
  return font_->SetSubset(texts_.Get(), glyphs_.data(), static_cast<UINT>(glyphs_.size()));
}
