// CEmbeddedFont: construction, the face, the subset, the part's key and name.

#include "driver/xps/filter/fonts/embedded_font.h"

#include <new>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/fonts/font_part_name.h"

namespace {

// OS/2 fsType: the font may be embedded only whole.
constexpr UINT kNoSubsetting = 0x0100;

// The copy is counted by length, so the whole u16string is copied, embedded nulls included. It
// returns null when allocation fails.
BSTR CopyToSysString(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace

CEmbeddedFont::CEmbeddedFont(LPCWSTR face, FontStyle style, int pointSize) : style_(style), pointSize_(pointSize) {
  if (!face || !*face) ThrowHResult(E_INVALIDARG);
  try {
    faceName_ = face;
  } catch (const std::bad_alloc&) {
    ThrowHResult(E_OUTOFMEMORY);
  }
  ThrowIfFailed(CreateFont(face, style, pointSize));
  // A font whose licence cannot be read is written whole.
  OUTLINETEXTMETRICW metrics{};
  // A zero return means the metrics could not be read, and subsetAllowed_ is left as it was.
  // Otherwise the bit decides: an fsType of 0x0108 has 0x0100 set, so subsetting is turned off.
  if (GetOutlineTextMetricsW(GetDeviceContext(), sizeof metrics, &metrics) != 0) {
    subsetAllowed_ = (metrics.otmfsType & kNoSubsetting) == 0;
  }
}

CEmbeddedFont::~CEmbeddedFont() = default;

HRESULT CEmbeddedFont::GetFaceName(BSTR* face) const {
  if (!face) return E_POINTER;
  *face = CopyToSysString(faceName_);
  return *face ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEmbeddedFont::SetSubset(LPCWSTR text, const USHORT* glyphs, UINT count) {
  if (!glyphs) return E_POINTER;
  if (!text || !*text || count == 0) return E_INVALIDARG;
  // Both copies are made before either swap, so a failed allocation leaves the earlier subset text
  // and glyphs as they were.
  try {
    std::u16string newText(text);
    std::vector<USHORT> newGlyphs(glyphs, glyphs + count);
    subsetText_.swap(newText);
    subsetGlyphs_.swap(newGlyphs);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CEmbeddedFont::GetKey(BSTR* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  try {
    CWideBuffer text;
    // The key always holds the face and the style, and the subset text is added only when a subset
    // is set. For example, "Face_1" becomes "Face_1_DRAFT" once the subset text is DRAFT, so
    // different subsets get different font parts.
    text.Format(u"%ws_%d", faceName_.c_str(), static_cast<int>(style_));
    if (HasSubset()) {
      text.Append(u'_');
      text.Append(subsetText_.data(), subsetText_.size());
    }
    *key = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
  } catch (const CXDException& error) {
    return error.GetHResult();
  }
  return *key ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEmbeddedFont::GetUri(BSTR* uri) { return MakeFontPartName(uri); }
