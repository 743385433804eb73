#pragma once
// Font files as bytes, and FreeType's view of them, for tests that check
// fonts the system produced (subsets, rebuilt collection members) against
// the fonts they came from.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <string>
#include <utility>
#include <vector>

#include "platform/com/types.h"

namespace fonttest {

// The whole file; throws std::runtime_error when it cannot be read.
std::vector<BYTE> ReadFileBytes(const std::string& path);

// A face FreeType opened from bytes this object keeps alive (FreeType reads
// from them for the face's whole life). Who frees what: the destructor
// closes the face, then the library, then drops the bytes.
class CFreeTypeFace {
 public:
  explicit CFreeTypeFace(std::vector<BYTE> bytes, long faceIndex = 0);
  ~CFreeTypeFace();
  CFreeTypeFace(const CFreeTypeFace&) = delete;
  CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;

  // False when FreeType refused the bytes.
  bool Loaded() const { return face_ != nullptr; }
  FT_Face Get() const { return face_; }
  FT_Error Error() const { return error_; }

 private:
  std::vector<BYTE> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FT_Error error_ = 0;
};

// A glyph as the font stores it: unscaled, unhinted points, their on/off
// curve tags, the contour ends and the advance width, in font units.
struct GlyphOutline {
  bool loaded = false;
  std::vector<std::pair<long, long>> points;
  std::vector<char> tags;
  std::vector<short> contourEnds;
  long advance = 0;

  bool operator==(const GlyphOutline&) const = default;
};

GlyphOutline OutlineOf(FT_Face face, unsigned glyph);

// The sfnt table tags of a face's directory, in directory order.
std::vector<std::string> TableTags(FT_Face face);

// A big-endian 16- or 32-bit number at offset.
unsigned ReadU16(const std::vector<BYTE>& bytes, std::size_t offset);
unsigned long ReadU32(const std::vector<BYTE>& bytes, std::size_t offset);

}  // namespace fonttest
