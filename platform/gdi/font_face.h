#pragma once
// CFontFace: one face of a font file, opened once and shared by every font
// realised as it, at any size. The file is mapped into memory once; FreeType
// reads the face from that mapping, and the shaping and measuring layers
// read the same bytes (Data) rather than opening the file again.
//
// Immutable once opened, except for the FreeType face, which WithFace hands
// to one thread at a time. All faces share one FreeType library; opening and
// closing faces on it is serialised inside this class.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <mutex>
#include <string>

#include "platform/com/types.h"

// Copies of the face's metric tables; os2 is zero-filled when the face has
// no OS/2 table.
struct FontMetricTables {
  bool hasOs2 = false;
  TT_OS2 os2{};
  TT_HoriHeader hhea{};
  TT_Header head{};
  TT_Postscript post{};
};

class CFreeTypeLibrary;
class CMappedFile;

class CFontFace {
 public:
  // Opens face number index of file (fontconfig's index: the collection
  // member in the low 16 bits, a named instance above them). Null, with
  // error set to a Win32 error code, when the file cannot be read
  // (ERROR_FILE_NOT_FOUND), is not a scalable sfnt font
  // (ERROR_NOT_SUPPORTED), or memory runs out (ERROR_NOT_ENOUGH_MEMORY).
  static std::shared_ptr<const CFontFace> Open(const std::string& file, int index, DWORD& error);

  ~CFontFace();
  CFontFace(const CFontFace&) = delete;
  CFontFace& operator=(const CFontFace&) = delete;

  const std::string& FilePath() const { return file_; }
  int CollectionIndex() const { return index_ & 0xFFFF; }
  // 0 for none, n for the n-th named instance of a variable font.
  int NamedInstance() const { return index_ >> 16; }
  const FontMetricTables& Tables() const { return tables_; }
  UINT UnitsPerEm() const { return tables_.head.Units_Per_EM; }

  // The whole file's bytes, valid while this face lives.
  const BYTE* Data() const;
  std::size_t Size() const;

  // Runs action with the FreeType face (owned by this object; do not keep
  // it) and returns what it returns. Calls on one face are serialised,
  // since a FreeType face must not be used by two threads at once.
  template <typename Action>
  auto WithFace(Action&& action) const {
    std::lock_guard<std::mutex> lock(faceMutex_);
    return action(face_);
  }

 private:
  CFontFace() = default;

  std::string file_;
  int index_ = 0;
  FontMetricTables tables_;
  std::shared_ptr<CFreeTypeLibrary> library_;  // outlives the face made on it
  std::unique_ptr<CMappedFile> bytes_;         // outlives the face read from it
  FT_Face face_ = nullptr;
  mutable std::mutex faceMutex_;
};
