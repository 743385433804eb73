/*
 * Builds the lookup key for a face and style as "<face>_<style code>" and lowers ASCII capitals,
 * so "Arial" in Bold becomes "arial_1".
 */
#include "driver/xps/filter/fonts/font_key.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"

HRESULT MakeFontKey(LPCWSTR face, FontStyle style, BSTR* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  if (!face || !*face) return E_INVALIDARG;
  try {
    CWideBuffer text;
    text.Format(u"%s_%d", face, static_cast<int>(style));
    const std::size_t length = text.Length();
    *key = SysAllocStringLen(text.Get(), static_cast<UINT>(length));
    if (!*key) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < length; ++i) {
      // Only 'A'-'Z' shift by the ASCII case offset, so 'A' becomes 'a' and any other character is
      // kept.
      if ((*key)[i] >= u'A' && (*key)[i] <= u'Z') (*key)[i] = static_cast<WCHAR>((*key)[i] - u'A' + u'a');
    }
  } catch (const CXDException& error) {
    return error.GetHResult();
  }
  return S_OK;
}
