#pragma once
// Helpers of the Uniscribe tests: a context with a test font selected, the
// font's own character map read with FreeType (the oracle for glyph
// indices), and one-call shaping.

#include <hb.h>

#include <string>
#include <vector>

#include "platform/uniscribe/usp.h"

// A display context with face selected at 16 pixels to the em.
class CShapingContext {
 public:
  explicit CShapingContext(const std::u16string& face);
  ~CShapingContext();
  CShapingContext(const CShapingContext&) = delete;
  CShapingContext& operator=(const CShapingContext&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HFONT font_;
};

// The glyph FreeType maps code point to in a file of the test set (0 when
// the font lacks it).
WORD GlyphOf(const std::string& fontFile, char32_t codePoint);

SCRIPT_ANALYSIS Analysis(hb_script_t script, bool rightToLeft = false);

struct Shaped {
  HRESULT hr = E_FAIL;
  std::vector<WORD> glyphs;
  std::vector<WORD> clusters;
  std::vector<SCRIPT_VISATTR> attributes;
};

// Shapes text with a fresh cache that is freed afterwards.
Shaped ShapeText(HDC dc, const std::u16string& text, const SCRIPT_ANALYSIS& analysis, int maxGlyphs = 64);
