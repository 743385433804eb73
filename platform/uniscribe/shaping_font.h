#pragma once
// CShapingFont: a face as HarfBuzz shapes with it at one size: a HarfBuzz
// face over the face's bytes and a HarfBuzz font scaled to the size, in
// 1/64 pixel. Making them reads the font's tables, which costs far more than
// shaping a short text, so one is made per face and size and shared by
// every script cache that shapes with it, on any thread: a HarfBuzz font is
// never changed once set up, and HarfBuzz lets threads share it then.
//
// At most kRemembered shaping fonts are kept, the least recently used
// forgotten first; one forgotten while a script cache still uses it lives
// on with that cache.

#include <hb.h>

#include <cstddef>
#include <memory>

#include "platform/gdi/realised_font.h"
#include "platform/uniscribe/harfbuzz_handles.h"


class CShapingFont {
 public:
  static constexpr std::size_t kRemembered = 512;
  // HarfBuzz positions are in 1/64 pixel, FreeType's 26.6 format.
  static constexpr int kSubpixels = 64;

  // The shaping font of a realised font's face at its size. Throws
  // std::bad_alloc.
  static std::shared_ptr<const CShapingFont> For(const CRealisedFont& font);

  CShapingFont(const CShapingFont&) = delete;
  CShapingFont& operator=(const CShapingFont&) = delete;

  hb_face_t* Face() const { return face_.get(); }
  hb_font_t* Font() const { return font_.get(); }

 private:
  CShapingFont() = default;
  static std::shared_ptr<const CShapingFont> Make(const CRealisedFont& font);

  HbFacePtr face_;  // holds the CFontFace, through its blob
  HbFontPtr font_;
};
