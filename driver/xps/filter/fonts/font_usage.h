#pragma once
// CFontUsage: one font object of a font collection and what has been drawn
// with it: every text, in registration order, and their glyph runs, so that
// the font's part can be subset to exactly those glyphs. A font whose
// licence forbids subsetting records nothing: its part is the whole font.

#include <memory>
#include <vector>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/fonts/embedded_font.h"

class CFontUsage {
 public:
  explicit CFontUsage(std::unique_ptr<CEmbeddedFont> font);
  virtual ~CFontUsage();
  CFontUsage(const CFontUsage&) = delete;
  CFontUsage& operator=(const CFontUsage&) = delete;

  CEmbeddedFont* GetFont() const { return font_.get(); }
  bool IsSubsetAllowed() const { return subsetAllowed_; }

  // Appends text and its count glyphs when subsetting is allowed; nothing is
  // recorded otherwise. All or nothing: E_OUTOFMEMORY leaves the usage as
  // it was.
  HRESULT AddGlyphs(LPCWSTR text, const WORD* glyphs, UINT count);

  // Hands the font its subset: every text and glyph recorded so far. The
  // failure of SetSubset (E_INVALIDARG when nothing is recorded).
  HRESULT RefreshSubset();

 private:
  std::unique_ptr<CEmbeddedFont> font_;
  bool subsetAllowed_;
  CWideBuffer texts_;
  std::vector<USHORT> glyphs_;
};
