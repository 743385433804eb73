/*
 * Reads font files into byte vectors and opens them with FreeType from memory. It then pulls out
 * what tests compare: unscaled glyph outlines, the sfnt directory's table tags, and big-endian
 * numbers at an offset. CFreeTypeFace owns a FreeType library, a face and the bytes the face
 * reads. Callers build it from bytes and check Loaded before they use Get. Outlines and tag lists
 * are copied out, so they stay valid after the face is gone.
 */
#include "tests/platform/fontpackage/support/font_files.h"


#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fonttest {

std::vector<BYTE> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Throws rather than returning empty bytes, so a missing fixture fails loudly; an empty file is
  // treated the same way.
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error("empty file " + path);
  return bytes;
}

CFreeTypeFace::CFreeTypeFace(std::vector<BYTE> bytes, long faceIndex) : bytes_(std::move(bytes)) {
  // Each face gets a FreeType library of its own, so faces on different threads share no FreeType
  // state.
  error_ = FT_Init_FreeType(&library_);
  if (error_) return;
  error_ = FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()),
                              faceIndex, &face_);
  // On failure face_ is null, so Loaded reports false and the destructor skips FT_Done_Face, while
  // error_ keeps FreeType's code.
  if (error_) face_ = nullptr;
}

CFreeTypeFace::~CFreeTypeFace() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

GlyphOutline OutlineOf(FT_Face face, unsigned glyph) {
  GlyphOutline outline;
  // No scaling, hinting or bitmaps, so points come out in font units exactly as stored and two
  // copies of a glyph compare equal. A glyph that fails to load returns with loaded false and
  // empty vectors.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
    return outline;
  }
  const FT_Outline& source = face->glyph->outline;
  outline.loaded = true;
  for (int i = 0; i < source.n_points; ++i) {
    outline.points.emplace_back(source.points[i].x, source.points[i].y);
    outline.tags.push_back(source.tags[i]);
  }
  outline.contourEnds.assign(source.contours, source.contours + source.n_contours);
  outline.advance = face->glyph->metrics.horiAdvance;
  return outline;
}

std::vector<std::string> TableTags(FT_Face face) {
  std::vector<std::string> tags;
  FT_ULong tag = 0;
  FT_ULong length = 0;
  // FT_Sfnt_Table_Info returns nonzero once the index passes the last table, which ends the loop.
  for (FT_UInt i = 0; FT_Sfnt_Table_Info(face, i, &tag, &length) == 0; ++i) {
    // The tag's four bytes, most significant first, become the four characters of the name.
    tags.push_back({static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                    static_cast<char>(tag >> 8), static_cast<char>(tag)});
  }
  return tags;
}

unsigned ReadU16(const std::vector<BYTE>& bytes, std::size_t offset) {
  // at() throws std::out_of_range past the end instead of reading beyond the vector. For example,
  // bytes 0x01 0x02 give 0x0102, which is 258.
  return (static_cast<unsigned>(bytes.at(offset)) << 8) | bytes.at(offset + 1);
}

unsigned long ReadU32(const std::vector<BYTE>& bytes, std::size_t offset) {
  return (static_cast<unsigned long>(ReadU16(bytes, offset)) << 16) | ReadU16(bytes, offset + 2);
}

}  // namespace fonttest
