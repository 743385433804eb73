// CreateFontIndirectW: a font request realised as an installed face.
//
// fontconfig chooses the face: the family asked for when it is installed,
// otherwise the configuration's substitute for it, and within the family
// the face nearest in weight and slant.

#include <algorithm>
#include <new>

#include "platform/com/hresult.h"
#include "platform/gdi/face_names.h"
#include "platform/gdi/font_config.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/wide_text.h"
#include "platform/kernel/kernel.h"

namespace {

// FreeType's limit for a size in pixels.
constexpr LONG kMaxHeight = 0xFFFF;

FcPatternPtr RequestPattern(const LOGFONTW& logFont, const std::u16string& face) {
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  const std::string family = Utf16ToUtf8(face);
  const int weight = logFont.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(logFont.lfWeight, 1000);
  bool added = FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight)) &&
               FcPatternAddInteger(pattern.get(), FC_SLANT, logFont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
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

std::shared_ptr<const CRealisedFont> OpenMatched(const FcPattern* pattern, const LOGFONTW& logFont,
                                                 const std::u16string& face, DWORD& error) {
  const std::string file = PatternString(pattern, FC_FILE);
  if (file.empty()) return nullptr;
  return CRealisedFont::Open(file, PatternInteger(pattern, FC_INDEX, 0), NamesOf(pattern, face), logFont.lfHeight,
                             error);
}

std::shared_ptr<const CRealisedFont> Realise(FcConfig* config, const LOGFONTW& logFont, const std::u16string& face,
                                             DWORD& error) {
  FcPatternPtr request = RequestPattern(logFont, face);
  if (!FcConfigSubstitute(config, request.get(), FcMatchPattern)) throw std::bad_alloc();
  FcDefaultSubstitute(request.get());

  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(config, request.get(), &result));
  if (match) {
    if (auto font = OpenMatched(match.get(), logFont, face, error)) return font;
  }
  // The best match cannot be realised (not a TrueType or OpenType font, or
  // unreadable): take the next face in fontconfig's order of preference.
  FcFontSetPtr sorted(FcFontSort(config, request.get(), FcFalse, nullptr, &result));
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    if (auto font = OpenMatched(sorted->fonts[i], logFont, face, error)) return font;
  }
  if (error != ERROR_NOT_ENOUGH_MEMORY) error = ERROR_FILE_NOT_FOUND;
  return nullptr;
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
  FcConfig* config = FontConfiguration();
  if (!config) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  try {
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto realised = Realise(config, *logFont, *face, error);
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
