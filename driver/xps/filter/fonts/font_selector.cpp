#include "driver/xps/filter/fonts/font_selector.h"

#include <algorithm>
#include <cstdint>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/fonts/last_error.h"
#include "driver/xps/filter/fonts/text_shaper.h"

namespace {

constexpr UINT kRestrictedLicence = 0x0002;  // OS/2 fsType: no embedding
constexpr UINT kItalicSelection = 0x01;
constexpr UINT kBoldSelection = 0x20;
constexpr WCHAR kVerticalFacePrefix = u'@';

bool HasRequestedStyle(FontStyle style, DWORD ntmFlags) {
  switch (style) {
    case FontStyle::Regular:
      return (ntmFlags & NTM_REGULAR) != 0;
    case FontStyle::Bold:
      return (ntmFlags & NTM_BOLD) != 0;
    case FontStyle::Italic:
      return (ntmFlags & NTM_ITALIC) != 0;
    case FontStyle::BoldItalic:
      return (ntmFlags & NTM_BOLD) != 0 && (ntmFlags & NTM_ITALIC) != 0;
    default:
      return false;
  }
}

int RecordFaceProbe(const LOGFONTW*, const TEXTMETRICW* metrics, DWORD, LPARAM parameter) {
  auto& probe = *reinterpret_cast<FaceProbe*>(parameter);
  probe.found = 1;
  if (HasRequestedStyle(probe.requestedStyle, static_cast<const NEWTEXTMETRICW*>(metrics)->ntmFlags)) {
    probe.styleMatched = 1;
  }
  return probe.styleMatched ? 0 : 1;
}

// The TrueType families of an enumeration, in its order.
struct FamilyList {
  std::vector<std::u16string> names;
  bool failed = false;
};

int CollectTrueTypeFamily(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM parameter) {
  auto& list = *reinterpret_cast<FamilyList*>(parameter);
  if ((fontType & TRUETYPE_FONTTYPE) == 0) return 1;
  try {
    list.names.emplace_back(logFont->lfFaceName);
  } catch (const std::bad_alloc&) {
    list.failed = true;
    return 0;
  }
  return 1;
}

bool ReadIconTitleFont(LOGFONTW& logFont) {
  return SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), &logFont, 0) != FALSE;
}

FontStyle StyleOfSelection(UINT selection) {
  const bool bold = (selection & kBoldSelection) != 0;
  const bool italic = (selection & kItalicSelection) != 0;
  if (bold && italic) return FontStyle::BoldItalic;
  if (bold) return FontStyle::Bold;
  if (italic) return FontStyle::Italic;
  return FontStyle::Regular;
}

}  // namespace

HRESULT CFontSelector::Select(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text) {
  // A failed selection must not leave an earlier result readable.
  selected_ = false;
  if (!face || !*face || !text || !*text) return E_INVALIDARG;
  const HRESULT hr = GuardedCall([&] { return SelectFace(face, style, pointSize, text); });
  ReleaseFont();
  if (SUCCEEDED(hr)) selected_ = true;
  return hr;
}

HRESULT CFontSelector::SelectFace(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text) {
  HRESULT hr = PickBaseFace(face, pointSize);
  if (FAILED(hr)) return hr;
  bool missing = false;
  unsigned covered = 0;
  hr = ProbeCoverage(text, missing, covered);
  if (FAILED(hr)) return hr;
  if (missing) {
    std::vector<FaceCandidate> candidates{FaceCandidate{faceName_, covered}};
    hr = FindCoveringFace(pointSize, text, candidates);
    if (FAILED(hr)) return hr;
  }
  return ResolveStyle(style);
}

// The requested style when the face has it, else Regular when it has that,
// else the style of the font the face realises.
HRESULT CFontSelector::ResolveStyle(FontStyle requested) {
  bool matched = false;
  HRESULT hr = HasStyle(faceName_, requested, matched);
  if (FAILED(hr)) return hr;
  if (matched) {
    style_ = requested;
    return S_OK;
  }
  bool regular = false;
  if (FAILED(HasStyle(faceName_, FontStyle::Regular, regular))) regular = false;
  if (regular) {
    style_ = FontStyle::Regular;
    return S_OK;
  }
  // A font without outline metrics reports nothing; it counts as Regular.
  FontStyle actual = FontStyle::Regular;
  hr = QueryActualFace(nullptr, &actual);
  if (FAILED(hr)) return hr;
  style_ = actual;
  return S_OK;
}

HRESULT CFontSelector::GetResult(BSTR* face, FontStyle* style) const {
  if (!face || !style) return E_POINTER;
  if (!selected_) return E_UNEXPECTED;
  const BSTR copy = SysAllocStringLen(faceName_.data(), static_cast<UINT>(faceName_.size()));
  if (!copy) return E_OUTOFMEMORY;
  *face = copy;
  *style = style_;
  return S_OK;
}

// The requested face, or the face the platform substitutes when it is not
// installed; and when that may not be embedded, the icon-title face.
HRESULT CFontSelector::PickBaseFace(LPCWSTR face, int pointSize) {
  if (!face || !*face) return E_INVALIDARG;
  HRESULT hr = CreateFont(face, pointSize);
  if (FAILED(hr)) return hr;
  faceName_ = face;
  bool exists = false;
  hr = FaceExists(faceName_, exists);
  if (FAILED(hr)) return hr;
  if (!exists) {
    hr = QueryActualFace(&faceName_, nullptr);
    if (SUCCEEDED(hr)) hr = CreateFont(faceName_.c_str(), pointSize);
    if (FAILED(hr)) return hr;
  }
  bool embeddable = false;
  hr = IsEmbeddable(embeddable);
  if (FAILED(hr) || embeddable) return hr;

  LOGFONTW iconTitle{};
  if (!ReadIconTitleFont(iconTitle)) return E_FAIL;
  faceName_ = iconTitle.lfFaceName;
  hr = CreateFont(faceName_.c_str(), pointSize);
  if (SUCCEEDED(hr)) hr = IsEmbeddable(embeddable);
  if (FAILED(hr)) return hr;
  return embeddable ? S_OK : E_FAIL;
}

HRESULT CFontSelector::FaceExists(const std::u16string& face, bool& exists) {
  FaceProbe probe{0, 0, FontStyle::Regular};
  const HRESULT hr = ProbeFace(face, probe);
  exists = probe.found != 0;
  return hr;
}

HRESULT CFontSelector::HasStyle(const std::u16string& face, FontStyle style, bool& matched) {
  FaceProbe probe{0, 0, style};
  const HRESULT hr = ProbeFace(face, probe);
  matched = probe.styleMatched != 0;
  return hr;
}

HRESULT CFontSelector::ProbeFace(const std::u16string& face, FaceProbe& probe) {
  if (face.size() >= static_cast<std::size_t>(LF_FACESIZE)) return E_INVALIDARG;
  LOGFONTW request{};
  face.copy(request.lfFaceName, face.size());
  request.lfCharSet = DEFAULT_CHARSET;
  request.lfPitchAndFamily = 0;
  const int result =
      EnumFontFamiliesExW(GetDeviceContext(), &request, RecordFaceProbe, reinterpret_cast<LPARAM>(&probe), 0);
  // 0 is the callback's stop, or the enumeration's own failure.
  if (result == 0 && !probe.styleMatched) return HResultFromLastError();
  return S_OK;
}

HRESULT CFontSelector::IsEmbeddable(bool& embeddable) {
  OUTLINETEXTMETRICW metrics{};
  if (GetOutlineTextMetricsW(GetDeviceContext(), sizeof(metrics), &metrics) == 0) return HResultFromLastError();
  embeddable = (metrics.otmfsType & kRestrictedLicence) == 0;
  return S_OK;
}

HRESULT CFontSelector::ProbeCoverage(LPCWSTR text, bool& missing, unsigned& covered) {
  CTextShaper shaper;
  const HRESULT hr = shaper.Shape(GetDeviceContext(), text);
  if (FAILED(hr)) return hr;
  missing = shaper.IsMissing();
  covered = shaper.GetCoveredCount();
  return S_OK;
}

// Looks for a face that covers the whole text: the icon-title face first,
// then every TrueType family in enumeration order (vertical-writing faces,
// named with a leading at sign, left out). The platform enumerates the
// families in the order fontconfig prefers for the thread's text language,
// which the page's marks set to the page's xml:lang (the process locale's
// for a page without one): so the first family that covers a Chinese text
// on a zh-CN page is a Simplified Chinese face, on a zh-HK page a
// Traditional one. When none covers it all, the candidate covering the most
// glyphs wins, the earliest on a tie, so the base face stays unless another
// covers more.
HRESULT CFontSelector::FindCoveringFace(int pointSize, LPCWSTR text, std::vector<FaceCandidate>& candidates) {
  LOGFONTW iconTitle{};
  if (!ReadIconTitleFont(iconTitle)) return HResultFromLastError();
  bool found = false;
  HRESULT hr = TryFace(iconTitle.lfFaceName, pointSize, text, candidates, found);
  if (FAILED(hr)) return hr;

  if (!found) {
    iconTitle.lfCharSet = DEFAULT_CHARSET;
    iconTitle.lfFaceName[0] = 0;
    FamilyList families;
    const int result = EnumFontFamiliesExW(GetDeviceContext(), &iconTitle, CollectTrueTypeFamily,
                                           reinterpret_cast<LPARAM>(&families), 0);
    if (families.failed) return E_OUTOFMEMORY;
    if (result == 0) return HResultFromLastError();
    for (const std::u16string& family : families.names) {
      if (found) break;
      if (!family.empty() && family.front() == kVerticalFacePrefix) continue;
      hr = TryFace(family, pointSize, text, candidates, found);
      if (FAILED(hr)) return hr;
    }
  }
  if (found) return S_OK;

  const auto best = std::max_element(candidates.begin(), candidates.end(),
                                     [](const FaceCandidate& a, const FaceCandidate& b) { return a.covered < b.covered; });
  faceName_ = best->faceName;
  return CreateFont(faceName_.c_str(), pointSize);
}

// A face that may be embedded becomes a candidate with its coverage, and is
// found when it covers the whole text; others are passed over.
HRESULT CFontSelector::TryFace(const std::u16string& face, int pointSize, LPCWSTR text,
                               std::vector<FaceCandidate>& candidates, bool& found) {
  HRESULT hr = CreateFont(face.c_str(), pointSize);
  if (FAILED(hr)) return hr;
  faceName_ = face;
  bool embeddable = false;
  hr = IsEmbeddable(embeddable);
  if (FAILED(hr) || !embeddable) return hr;
  bool missing = false;
  unsigned covered = 0;
  hr = ProbeCoverage(text, missing, covered);
  if (FAILED(hr)) return hr;
  candidates.push_back(FaceCandidate{face, covered});
  found = !missing;
  return S_OK;
}

// The face name and style of the current font as its outline metrics give
// them; either output may be null. A font without outline metrics changes
// neither.
HRESULT CFontSelector::QueryActualFace(std::u16string* face, FontStyle* style) {
  const UINT size = GetOutlineTextMetricsW(GetDeviceContext(), 0, nullptr);
  if (size == 0) return S_OK;
  if (size < sizeof(OUTLINETEXTMETRICW)) return E_FAIL;
  std::vector<BYTE> block(size);
  auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(block.data());
  if (GetOutlineTextMetricsW(GetDeviceContext(), size, metrics) == 0) return HResultFromLastError();
  if (face) {
    const auto offset = reinterpret_cast<std::uintptr_t>(metrics->otmpFaceName);
    const auto* begin = reinterpret_cast<const WCHAR*>(block.data() + std::min<std::uintptr_t>(offset, size));
    const auto* end = reinterpret_cast<const WCHAR*>(block.data() + size);
    const auto* terminator = std::find(begin, end, u'\0');
    if (offset >= size || terminator == end) return E_FAIL;
    face->assign(begin, terminator);
  }
  if (style) *style = StyleOfSelection(metrics->otmfsSelection);
  return S_OK;
}
