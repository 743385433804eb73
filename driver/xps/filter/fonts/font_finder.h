#pragma once
// CFontFinder: runs a font selection on a display context of its own and
// keeps what the font object made from it needs. Built on the stack for one
// text registration and destroyed at its end.

#include <memory>

#include "driver/xps/filter/fonts/font_selector.h"

class CEmbeddedFont;

class CFontFinder {
 public:
  // Throws CXDException when the display context cannot be made.
  CFontFinder() = default;

  // Selects a face for the text: E_POINTER for a null out pointer,
  // E_INVALIDARG for an empty face, otherwise the selection's result. On
  // success the chosen face (a copy the caller frees) and style are handed
  // out, and the finder is selected with the point size kept.
  HRESULT Find(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text, BSTR* foundFace, FontStyle* foundStyle);

  // A new font object for the face and style the last Find chose, at its
  // point size; the caller owns it. E_POINTER for a null out, E_UNEXPECTED
  // unless the last Find succeeded, E_OUTOFMEMORY, or the failure of the
  // font object's construction.
  HRESULT CreateEmbeddedFont(std::unique_ptr<CEmbeddedFont>* font);

 private:
  CFontSelector selector_;
  bool selected_ = false;
  int pointSize_ = 0;
};
