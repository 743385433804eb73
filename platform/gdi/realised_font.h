#pragma once
// CRealisedFont: the face a font request was realised as, opened with
// FreeType. It keeps what the font queries of a context need: the file and
// the face's index in it, the size in pixels, the names it was realised
// under, copies of the metric tables, and the FreeType face itself for
// whatever else a query reads from the font (tables, glyphs).
//
// Immutable once opened, so it is shared by every font object and context
// that uses it; the FreeType face is the exception, and WithFace serialises
// the calls on it.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <mutex>
#include <string>

#include "platform/com/types.h"

// The names of a realised face, as fontconfig reports them.
struct FontFaceNames {
  std::u16string face;    // the name it was realised under: a family name
  std::u16string family;  // the family name fontconfig lists first
  std::u16string style;
  std::u16string full;
};

// Copies of the face's metric tables; os2 is zero-filled when the face has
// no OS/2 table.
struct FontMetricTables {
  bool hasOs2 = false;
  TT_OS2 os2{};
  TT_HoriHeader hhea{};
  TT_Header head{};
  TT_Postscript post{};
};

struct FtLibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtLibraryPtr = std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;

class CRealisedFont {
 public:
  // Opens face number index of file (fontconfig's index: the collection
  // member in the low 16 bits, a named instance above them) at the size
  // lfHeight asks for (see LOGFONTW). Null, with error set to a Win32 error
  // code, when the file cannot be read or is not a TrueType or OpenType font.
  static std::shared_ptr<const CRealisedFont> Open(const std::string& file, int index, FontFaceNames names,
                                                   LONG lfHeight, DWORD& error);

  CRealisedFont(const CRealisedFont&) = delete;
  CRealisedFont& operator=(const CRealisedFont&) = delete;

  const std::string& FilePath() const { return file_; }
  int CollectionIndex() const { return index_ & 0xFFFF; }
  // 0 for none, n for the n-th named instance of a variable font.
  int NamedInstance() const { return index_ >> 16; }
  const FontFaceNames& Names() const { return names_; }
  const FontMetricTables& Tables() const { return tables_; }
  UINT UnitsPerEm() const { return tables_.head.Units_Per_EM; }
  int PixelsPerEm() const { return pixelsPerEm_; }

  // A length in font units scaled to pixels at the realised size, rounded.
  LONG Scale(long fontUnits) const;

  // Runs action with the FreeType face (owned by this object; do not keep
  // it) and returns what it returns. Calls on one font are serialised,
  // since a FreeType face must not be used by two threads at once.
  template <typename Action>
  auto WithFace(Action&& action) const {
    std::lock_guard<std::mutex> lock(faceMutex_);
    return action(face_.get());
  }

 private:
  CRealisedFont() = default;

  std::string file_;
  int index_ = 0;
  FontFaceNames names_;
  FontMetricTables tables_;
  int pixelsPerEm_ = 0;
  FtLibraryPtr library_;  // one library a face: FreeType libraries are not thread-safe
  FtFacePtr face_;
  mutable std::mutex faceMutex_;
};
