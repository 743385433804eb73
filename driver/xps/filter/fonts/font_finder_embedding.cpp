// CFontFinder::CreateEmbeddedFont: the font object for what Find chose.

#include <new>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/fonts/embedded_font.h"
#include "driver/xps/filter/fonts/font_finder.h"

// On every failure the out pointer stays empty, since it is reset before any check.
HRESULT CFontFinder::CreateEmbeddedFont(std::unique_ptr<CEmbeddedFont>* font) {
  if (!font) return E_POINTER;
  font->reset();
  if (!selected_) return E_UNEXPECTED;
  BSTR face = nullptr;
  FontStyle style = FontStyle::Regular;
  HRESULT hr = selector_.GetResult(&face, &style);
  if (FAILED(hr)) return hr;
  try {
    // Exceptions from the constructor become the returned HRESULT instead of leaving the method.
    font->reset(new CEmbeddedFont(face, style, pointSize_));
  } catch (const CXDException& error) {
    hr = error.GetHResult();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // The face copy from GetResult is freed on success and on both caught exceptions alike.
  SysFreeString(face);
  return hr;
}
