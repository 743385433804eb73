// CreateFontIndirectW: a font request realised as an installed face.
//
// fontconfig chooses the face: the family asked for when it is installed,
// otherwise the configuration's substitute for it, and within the family
// the face nearest in weight and slant.

#include <algorithm>
#include <new>

#include "platform/com/hresult.h"
#include "platform/gdi/face_names.h"
#include "platform/gdi/font_catalogue.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/wide_text.h"
#include "platform/kernel/kernel.h"

namespace {

// FreeType's limit for a size in pixels.
constexpr LONG kMaxHeight = 0xFFFF;

int RequestedWeight(const LOGFONTW& logFont) {
  return logFont.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(logFont.lfWeight, 1000);
}

FcPatternPtr RequestPattern(const FontRequestKey& request) {
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  const std::string family = Utf16ToUtf8(request.face);
  bool added = FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight)) &&
               FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (!family.empty()) {
    added = added && FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  if (!added) throw std::bad_alloc();
  return pattern;
}

// The names of a matched face; its face name is the family asked for, in the
// face's own spelling, when the face is of that family, and the first family
// it lists when it is a substitute.
FontFaceNames NamesOf(const FcPattern* pattern, const std::u16string& requested) {
  const std::string wanted = Utf16ToUtf8(requested);
  FontFaceNames names;
  names.family = Utf8ToUtf16(PatternString(pattern, FC_FAMILY));
  names.face = names.family;
  for (int i = 0;; ++i) {
    const std::string family = PatternString(pattern, FC_FAMILY, i);
    if (family.empty()) break;
    if (SameName(family, wanted)) {
      names.face = Utf8ToUtf16(family);
      break;
    }
  }
  names.style = Utf8ToUtf16(PatternString(pattern, FC_STYLE));
  names.full = Utf8ToUtf16(PatternString(pattern, FC_FULLNAME));
  return names;
}

// The face a matched pattern names, when it can be realised.
std::shared_ptr<const CFontFace> OpenMatched(CFontCatalogue& catalogue, const FcPattern* pattern, DWORD& error) {
  const std::string file = PatternString(pattern, FC_FILE);
  if (file.empty()) return nullptr;
  return catalogue.OpenFace(file, PatternInteger(pattern, FC_INDEX, 0), error);
}

std::shared_ptr<const FaceMatch> MatchOf(const FcPattern* pattern, const std::shared_ptr<const CFontFace>& face,
                                         const FontRequestKey& request) {
  return std::make_shared<const FaceMatch>(FaceMatch{face->FilePath(), PatternInteger(pattern, FC_INDEX, 0),
                                                     NamesOf(pattern, request.face)});
}

// Asks fontconfig for the face a request realises as: its best match, or
// when that cannot be realised (not a TrueType or OpenType font, or
// unreadable) the next face in its order of preference. Null when there is
// none, with error set.
std::shared_ptr<const FaceMatch> MatchFace(CFontCatalogue& catalogue, const FontRequestKey& request, DWORD& error) {
  FcConfig* config = catalogue.Config();
  FcPatternPtr pattern = RequestPattern(request);
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) throw std::bad_alloc();
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (match) {
    if (auto face = OpenMatched(catalogue, match.get(), error)) return MatchOf(match.get(), face, request);
  }
  FcFontSetPtr sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    if (auto face = OpenMatched(catalogue, sorted->fonts[i], error)) return MatchOf(sorted->fonts[i], face, request);
  }
  if (error != ERROR_NOT_ENOUGH_MEMORY) error = ERROR_FILE_NOT_FOUND;
  return nullptr;
}

// The request realised at its size. What a request realises as is asked of
// fontconfig once and then remembered by the catalogue; a remembered face
// that can no longer be opened is asked for again.
std::shared_ptr<const CRealisedFont> Realise(CFontCatalogue& catalogue, const LOGFONTW& logFont,
                                             const std::u16string& face, DWORD& error) {
  const FontRequestKey request{face, RequestedWeight(logFont), logFont.lfItalic != 0};
  std::optional<std::shared_ptr<const FaceMatch>> known = catalogue.Matches().Find(request);
  if (known && !*known) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (known) {
    DWORD reopenError = ERROR_FILE_NOT_FOUND;
    if (auto opened = catalogue.OpenFace((*known)->file, (*known)->index, reopenError)) {
      return CRealisedFont::Make(std::move(opened), (*known)->names, logFont.lfHeight);
    }
    catalogue.Matches().Erase(request);
  }
  std::shared_ptr<const FaceMatch> match = MatchFace(catalogue, request, error);
  // Running out of memory says nothing about the request: not remembered.
  if (!match && error == ERROR_NOT_ENOUGH_MEMORY) return nullptr;
  match = catalogue.Matches().Insert(request, std::move(match));
  if (!match) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::shared_ptr<const CFontFace> opened = catalogue.OpenFace(match->file, match->index, error);
  if (!opened) return nullptr;
  return CRealisedFont::Make(std::move(opened), match->names, logFont.lfHeight);
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::optional<std::u16string> face = FaceNameOf(logFont->lfFaceName);
  if (!face || logFont->lfHeight < -kMaxHeight || logFont->lfHeight > kMaxHeight) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    const std::shared_ptr<CFontCatalogue> catalogue = CFontCatalogue::Current();
    if (!catalogue->Config()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto realised = Realise(*catalogue, *logFont, *face, error);
    if (!realised) {
      SetLastError(error);
      return nullptr;
    }
    return AddFont(std::make_shared<const CFontObject>(CFontObject{*logFont, std::move(realised)}));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
