#include "platform/gdi/face_list.h"

#include <map>
#include <new>
#include <set>

#include "platform/gdi/face_names.h"
#include "platform/gdi/wide_text.h"

namespace {

// Formats whose fonts are sfnt files: TrueType outlines or OpenType with
// CFF outlines, which the platform reports as TrueType fonts alike.
bool IsTrueTypeFormat(const std::string& format) { return format == "TrueType" || format == "CFF"; }

// Only faces that a request can realise are listed: sfnt faces with
// outlines. fontconfig calls a colour-bitmap face (an emoji font, say)
// scalable, since it scales its pictures, but such a face has no outlines
// and cannot be realised; were it listed, a request for it would seem to
// find it while another face is realised in its place.
bool CanBeRealised(const FcPattern* pattern) {
  return PatternBool(pattern, FC_OUTLINE, false) && IsTrueTypeFormat(PatternString(pattern, FC_FONTFORMAT));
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
  entry.fontType = TRUETYPE_FONTTYPE;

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
  metrics.tmPitchAndFamily =
      static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR | (fixedPitch ? 0 : TMPF_FIXED_PITCH));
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

FcFontSetPtr ListFaces(FcConfig* config) {
  FcPatternPtr any(FcPatternCreate());
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                          FC_FONTFORMAT, FC_OUTLINE, FC_VARIABLE, nullptr));
  if (!any || !objects) throw std::bad_alloc();
  FcFontSetPtr faces(FcFontList(config, any.get(), objects.get()));
  if (!faces) throw std::bad_alloc();
  return faces;
}

bool IsWholeVariableFont(const FcPattern* pattern) { return PatternBool(pattern, FC_VARIABLE, false); }

// Names compared without regard to case are equal exactly when their
// case-folded forms are.
std::string CaseFolded(const std::string& name) {
  FcChar8* folded = FcStrDowncase(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!folded) throw std::bad_alloc();
  std::string result(reinterpret_cast<const char*>(folded));
  FcStrFree(folded);
  return result;
}

}  // namespace

CFaceList::CFaceList(FcConfig* config) {
  const FcFontSetPtr faces = ListFaces(config);
  for (int i = 0; i < faces->nfont; ++i) {
    const FcPattern* face = faces->fonts[i];
    if (IsWholeVariableFont(face) || !CanBeRealised(face)) continue;
    std::set<std::string> listedUnder;
    for (const std::string& name : NameableFamilies(face)) {
      std::string key = CaseFolded(name);
      // A face that spells one family two ways is listed once, under the
      // first spelling.
      if (!listedUnder.insert(key).second) continue;
      entries_.push_back(EntryFor(face, Utf8ToUtf16(name)));
      byFamily_[std::move(key)].push_back(&entries_.back());
    }
  }
  std::map<std::string, const FaceEntry*> firstFaces;
  for (const auto& [name, family] : byFamily_) firstFaces.emplace(name, family.front());
  families_.reserve(firstFaces.size());
  for (const auto& family : firstFaces) families_.push_back(family.second);
}

std::vector<const FaceEntry*> CFaceList::FamiliesFor(FcConfig* config, const std::string& language) const {
  // A request of the language alone: what the configuration adds to it (a
  // default family, rules for the language) and the process locale's
  // language when none is given come in as for any other request.
  FcPatternPtr request(FcPatternCreate());
  if (!request) throw std::bad_alloc();
  if (!language.empty() &&
      !FcPatternAddString(request.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()))) {
    throw std::bad_alloc();
  }
  if (!FcConfigSubstitute(config, request.get(), FcMatchPattern)) throw std::bad_alloc();
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  const FcFontSetPtr sorted(FcFontSort(config, request.get(), FcFalse, nullptr, &result));

  std::vector<const FaceEntry*> order;
  order.reserve(families_.size());
  std::set<const FaceEntry*> placed;  // a family's entry stands for it
  const auto place = [&](const FaceEntry* entry) {
    if (placed.insert(entry).second) order.push_back(entry);
  };
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    for (const std::string& name : NameableFamilies(sorted->fonts[i])) {
      const auto family = byFamily_.find(CaseFolded(name));
      if (family != byFamily_.end()) place(family->second.front());
    }
  }
  // The sort leaves out nothing the list holds; should it, the rest follow.
  for (const FaceEntry* entry : families_) place(entry);
  return order;
}

const std::vector<const FaceEntry*>& CFaceList::FacesOf(const std::u16string& family) const {
  static const std::vector<const FaceEntry*> kNone;
  const auto found = byFamily_.find(CaseFolded(Utf16ToUtf8(family)));
  return found == byFamily_.end() ? kNone : found->second;
}
