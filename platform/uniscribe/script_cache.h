#pragma once
// CScriptCache: what a SCRIPT_CACHE holds, the shaping font of a context's
// selected font (shared with every other cache of the same face and size),
// and the placement of the run last shaped with it.

#include <hb.h>

#include <memory>
#include <vector>

#include "platform/uniscribe/shaping_font.h"
#include "platform/uniscribe/usp.h"


// A shaped run in the platform's form.
struct ShapedRun {
  std::vector<WORD> glyphs;             // visual order
  std::vector<WORD> clusters;           // one entry per UTF-16 unit
  std::vector<SCRIPT_VISATTR> attributes;
  std::vector<int> advances;            // pixels
  std::vector<GOFFSET> offsets;         // pixels
};

class CScriptCache {
 public:
  // The cache's data: made from the font selected into dc when the cache is
  // empty (E_PENDING for a null dc, E_HANDLE when dc has no font,
  // HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) when memory runs out).
  // E_POINTER for a null cache pointer.
  static HRESULT Get(HDC dc, SCRIPT_CACHE* cache, CScriptCache*& data);

  const std::shared_ptr<const CShapingFont>& Shaping() const { return shaping_; }
  hb_font_t* Font() const { return shaping_->Font(); }
  // The font's glyph for a code point; 0 (the default glyph) when absent.
  WORD NominalGlyph(hb_codepoint_t codePoint) const;
  // A glyph's advance in pixels at the font's size.
  int Advance(WORD glyph) const;
  bool IsMark(WORD glyph) const;
  // Pixels from 26.6 fixed-point units of the HarfBuzz font's scale.
  static LONG Pixels(hb_position_t value);

  // The placement of the run last shaped, and the placement of glyphs if
  // they are that run's glyphs.
  void RememberPlacement(const ShapedRun& run);
  bool RecallPlacement(const WORD* glyphs, int count, int* advances, GOFFSET* offsets) const;

 private:
  CScriptCache() = default;

  std::shared_ptr<const CShapingFont> shaping_;
  std::vector<WORD> placedGlyphs_;
  std::vector<int> placedAdvances_;
  std::vector<GOFFSET> placedOffsets_;
};
