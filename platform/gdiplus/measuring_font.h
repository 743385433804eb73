#pragma once
// The HarfBuzz font that string measurement shapes with: a face's bytes at
// a scale of one unit per design unit, made once per face and shared by
// every measurement on any thread (it is never changed once made, and
// HarfBuzz lets threads share it then). At most kRememberedMeasuringFonts
// are kept, the least recently used forgotten first.

#include <hb.h>

#include <cstddef>
#include <memory>

#include "platform/gdi/font_face.h"

inline constexpr std::size_t kRememberedMeasuringFonts = 64;

// The measuring font of face (a new reference, or null when the face has no
// glyphs HarfBuzz can read). Throws std::bad_alloc.
std::shared_ptr<hb_font_t> MeasuringFontOf(const std::shared_ptr<const CFontFace>& face);
