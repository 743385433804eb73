#pragma once
// CFontFinder: runs a font selection on a display context of its own and
// keeps what the font object made from it needs. Built on the stack for one
// text registration and destroyed at its end.

#include "driver/xps/filter/fonts/font_selector.h"

class CFontFinder {
 public:
  // Throws CXDException when the display context cannot be made.
  CFontFinder() = default;

  // Selects a face for the text: E_POINTER for a null out pointer,
  // E_INVALIDARG for an empty face, otherwise the selection's result. On
  // success the chosen face (a copy the caller frees) and style are handed
  // out, and the finder is selected with the point size kept.
  HRESULT Find(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text, BSTR* foundFace, FontStyle* foundStyle);

 private:
  CFontSelector selector_;
  bool selected_ = false;
  int pointSize_ = 0;
};
