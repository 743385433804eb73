#pragma once
// CRealisedFont: the face a font request was realised as, at the size it
// asked for. It keeps what the font queries of a context need: the shared
// face (file, index, metric tables and the FreeType face for whatever else a
// query reads from the font), the size in pixels and the names the face was
// realised under.
//
// Immutable, so it is shared by every font object and context that uses
// it; the FreeType face is the exception, and WithFace serialises the calls
// on it.

#include <memory>
#include <string>
#include <utility>

#include "platform/com/types.h"
#include "platform/gdi/font_face.h"

// The names of a realised face, as fontconfig reports them.
struct FontFaceNames {
  std::u16string face;    // the name it was realised under: a family name
  std::u16string family;  // the family name fontconfig lists first
  std::u16string style;
  std::u16string full;
};

class CRealisedFont {
 public:
  // The face at the size lfHeight asks for (see LOGFONTW). Throws
  // std::bad_alloc.
  static std::shared_ptr<const CRealisedFont> Make(std::shared_ptr<const CFontFace> face, FontFaceNames names,
                                                   LONG lfHeight);

  CRealisedFont(const CRealisedFont&) = delete;
  CRealisedFont& operator=(const CRealisedFont&) = delete;

  // The face, shared with every other font realised as it: its identity
  // tells two fonts of one face apart from fonts of two faces.
  const std::shared_ptr<const CFontFace>& Face() const { return face_; }
  const std::string& FilePath() const { return face_->FilePath(); }
  int CollectionIndex() const { return face_->CollectionIndex(); }
  int NamedInstance() const { return face_->NamedInstance(); }
  const FontFaceNames& Names() const { return names_; }
  const FontMetricTables& Tables() const { return face_->Tables(); }
  UINT UnitsPerEm() const { return face_->UnitsPerEm(); }
  int PixelsPerEm() const { return pixelsPerEm_; }

  // A length in font units scaled to pixels at the realised size, rounded.
  LONG Scale(long fontUnits) const;

  // See CFontFace::WithFace.
  template <typename Action>
  auto WithFace(Action&& action) const {
    return face_->WithFace(std::forward<Action>(action));
  }

 private:
  CRealisedFont() = default;

  std::shared_ptr<const CFontFace> face_;
  FontFaceNames names_;
  int pixelsPerEm_ = 0;
};
