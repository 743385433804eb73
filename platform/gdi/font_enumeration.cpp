// EnumFontFamiliesExW: the installed faces of one family, or one entry for
// every family, from fontconfig's list of the configuration's fonts.

#include <map>
#include <new>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/face_names.h"
#include "platform/gdi/font_config.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/wide_text.h"
#include "platform/kernel/kernel.h"

namespace {

struct FaceEntry {
  ENUMLOGFONTEXW names{};
  NEWTEXTMETRICW metrics{};
  DWORD fontType = 0;
};

// Formats whose fonts are sfnt files: TrueType outlines or OpenType with
// CFF outlines, which the platform reports as TrueType fonts alike.
bool IsTrueTypeFormat(const std::string& format) { return format == "TrueType" || format == "CFF"; }

DWORD FontTypeOf(const FcPattern* pattern) {
  if (!PatternBool(pattern, FC_SCALABLE, true)) return RASTER_FONTTYPE;
  return IsTrueTypeFormat(PatternString(pattern, FC_FONTFORMAT)) ? TRUETYPE_FONTTYPE : 0;
}

bool IsFixedPitch(const FcPattern* pattern) {
  const int spacing = PatternInteger(pattern, FC_SPACING, FC_PROPORTIONAL);
  return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

FaceEntry EntryFor(const FcPattern* pattern, const std::u16string& family) {
  FaceEntry entry;
  const LONG weight = FcWeightToOpenType(PatternInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR));
  const bool italic = PatternInteger(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
  const bool fixedPitch = IsFixedPitch(pattern);
  entry.fontType = FontTypeOf(pattern);

  LOGFONTW& logFont = entry.names.elfLogFont;
  logFont.lfWeight = weight;
  logFont.lfItalic = italic ? 1 : 0;
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfPitchAndFamily = fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
  CopyTruncated(family, logFont.lfFaceName, LF_FACESIZE);
  CopyTruncated(Utf8ToUtf16(PatternString(pattern, FC_FULLNAME)), entry.names.elfFullName, LF_FULLFACESIZE);
  CopyTruncated(Utf8ToUtf16(PatternString(pattern, FC_STYLE)), entry.names.elfStyle, LF_FACESIZE);

  NEWTEXTMETRICW& metrics = entry.metrics;
  metrics.tmWeight = weight;
  metrics.tmItalic = italic ? 1 : 0;
  metrics.tmCharSet = DEFAULT_CHARSET;
  metrics.tmPitchAndFamily = static_cast<BYTE>((entry.fontType == TRUETYPE_FONTTYPE ? TMPF_TRUETYPE : 0) |
                                               (entry.fontType != RASTER_FONTTYPE ? TMPF_VECTOR : 0) |
                                               (fixedPitch ? 0 : TMPF_FIXED_PITCH));
  const bool bold = weight >= 600;
  metrics.ntmFlags = (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0);
  return entry;
}

// The family names a face lists that a LOGFONTW can carry.
std::vector<std::string> NameableFamilies(const FcPattern* pattern) {
  std::vector<std::string> families;
  for (int i = 0;; ++i) {
    std::string family = PatternString(pattern, FC_FAMILY, i);
    if (family.empty()) break;
    if (Utf8ToUtf16(family).size() < LF_FACESIZE) families.push_back(std::move(family));
  }
  return families;
}

// The configuration's faces, one pattern each; whole variable fonts are left
// out, since their named instances are listed as faces of their own.
FcFontSetPtr ListFaces(FcConfig* config) {
  FcPatternPtr any(FcPatternCreate());
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                          FC_FONTFORMAT, FC_SCALABLE, FC_VARIABLE, nullptr));
  if (!any || !objects) throw std::bad_alloc();
  FcFontSetPtr faces(FcFontList(config, any.get(), objects.get()));
  if (!faces) throw std::bad_alloc();
  return faces;
}

bool IsWholeVariableFont(const FcPattern* pattern) { return PatternBool(pattern, FC_VARIABLE, false); }

std::vector<FaceEntry> FacesOfFamily(const FcFontSet& faces, const std::u16string& family) {
  const std::string wanted = Utf16ToUtf8(family);
  std::vector<FaceEntry> entries;
  for (int i = 0; i < faces.nfont; ++i) {
    const FcPattern* face = faces.fonts[i];
    if (IsWholeVariableFont(face)) continue;
    for (const std::string& name : NameableFamilies(face)) {
      if (SameName(name, wanted)) {
        entries.push_back(EntryFor(face, Utf8ToUtf16(name)));
        break;
      }
    }
  }
  return entries;
}

std::string CaseFolded(const std::string& name) {
  FcChar8* folded = FcStrDowncase(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!folded) throw std::bad_alloc();
  std::string result(reinterpret_cast<const char*>(folded));
  FcStrFree(folded);
  return result;
}

// One entry a family, made from the first face fontconfig lists in it.
std::vector<FaceEntry> OneFacePerFamily(const FcFontSet& faces) {
  std::map<std::string, FaceEntry> families;
  for (int i = 0; i < faces.nfont; ++i) {
    const FcPattern* face = faces.fonts[i];
    if (IsWholeVariableFont(face)) continue;
    for (const std::string& name : NameableFamilies(face)) {
      std::string key = CaseFolded(name);
      if (!families.count(key)) families.emplace(std::move(key), EntryFor(face, Utf8ToUtf16(name)));
    }
  }
  std::vector<FaceEntry> entries;
  entries.reserve(families.size());
  for (auto& family : families) entries.push_back(family.second);
  return entries;
}

}  // namespace

int EnumFontFamiliesExW(HDC dc, const LOGFONTW* logFont, FONTENUMPROCW callback, LPARAM parameter, DWORD flags) {
  if (!IsDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (flags != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::optional<std::u16string> family = logFont ? FaceNameOf(logFont->lfFaceName) : std::nullopt;
  if (!family || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FcConfig* config = FontConfiguration();
  if (!config) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::vector<FaceEntry> entries;
  try {
    const FcFontSetPtr faces = ListFaces(config);
    entries = family->empty() ? OneFacePerFamily(*faces) : FacesOfFamily(*faces, *family);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // The callback runs with no lock held: it may call back into this layer.
  int result = 1;
  for (const FaceEntry& entry : entries) {
    result = callback(&entry.names.elfLogFont, &entry.metrics, entry.fontType, parameter);
    if (result == 0) break;
  }
  return result;
}
