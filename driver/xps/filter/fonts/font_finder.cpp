/*
 * Runs the selector for a face, style, size and text, and only when both the selection and reading
 * its result succeed keeps the point size and marks the finder selected.
 */
#include "driver/xps/filter/fonts/font_finder.h"

HRESULT CFontFinder::Find(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text, BSTR* foundFace,
                          FontStyle* foundStyle) {
  // Cleared before any check, so a failed call leaves no earlier selection for CreateEmbeddedFont
  // to build from.
  selected_ = false;
  if (!foundFace || !foundStyle) return E_POINTER;
  if (!face || !*face) return E_INVALIDARG;
  HRESULT hr = selector_.Select(face, style, pointSize, text);
  if (SUCCEEDED(hr)) hr = selector_.GetResult(foundFace, foundStyle);
  if (FAILED(hr)) return hr;
  pointSize_ = pointSize;
  selected_ = true;
  return S_OK;
}
