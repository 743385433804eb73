#pragma once
// FontStyle: the style code of the Fonts subsystem. The print ticket numbers
// its styles differently; the watermark model converts. A code outside 0-3
// may arrive from a caller: it asks for a weight of 400, upright, and never
// matches a face's style.

enum class FontStyle : int {
  Regular = 0,
  Bold = 1,
  Italic = 2,
  BoldItalic = 3,
};
