// CFontCollection::BindText and the hand-out of fonts by key.

#include "driver/xps/filter/fonts/font_collection.h"

#include <exception>
#include <new>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/fonts/font_finder.h"
#include "driver/xps/filter/fonts/font_key.h"
#include "driver/xps/filter/fonts/text_shaper.h"

namespace {

// Takes a BSTR that a call has just made into a string, and frees it.
HRESULT TakeText(HRESULT hr, BSTR text, std::u16string& into) {
  if (SUCCEEDED(hr)) into.assign(text ? text : u"", text ? SysStringLen(text) : 0);
  SysFreeString(text);
  return hr;
}

HRESULT KeyOf(LPCWSTR face, FontStyle style, std::u16string& key) {
  BSTR made = nullptr;
  const HRESULT hr = MakeFontKey(face, style, &made);
  return TakeText(hr, made, key);
}

HRESULT ShapeEntry(CEmbeddedFont& font, TextEntry& entry) {
  CTextShaper shaper;
  const HRESULT hr = shaper.Shape(font.GetDeviceContext(), entry.text.c_str());
  if (FAILED(hr)) return hr;
  if (!shaper.IsValid()) return E_UNEXPECTED;
  try {
    std::vector<WORD> glyphs(shaper.GetGlyphIndices(), shaper.GetGlyphIndices() + shaper.GetGlyphCount());
    std::vector<ClusterRecord> clusters(shaper.GetClusterRecords(),
                                        shaper.GetClusterRecords() + shaper.GetClusterCount());
    entry.glyphs.swap(glyphs);
    entry.clusters.swap(clusters);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

CFontCollection::~CFontCollection() {
  while (!usages_.empty()) usages_.pop_back();
  index_.clear();
}

bool CFontCollection::HasKey(LPCWSTR key) const { return key && index_.count(key) > 0; }

// The font step: the key of what the selection found (or of what was asked
// for, when it found nothing), and the font under it or a new one.
HRESULT CFontCollection::FindFont(const TextEntry& entry, std::u16string& key, bool& known, CEmbeddedFont*& font,
                                  std::unique_ptr<CEmbeddedFont>& made) {
  CFontFinder finder;
  BSTR foundFace = nullptr;
  FontStyle foundStyle = FontStyle::Regular;
  const HRESULT found = finder.Find(entry.faceName.c_str(), entry.style, entry.pointSize,
                                    entry.text.c_str(), &foundFace, &foundStyle);
  std::u16string face;
  TakeText(found, foundFace, face);
  HRESULT hr =
      SUCCEEDED(found) ? KeyOf(face.c_str(), foundStyle, key) : KeyOf(entry.faceName.c_str(), entry.style, key);
  if (FAILED(hr)) return hr;
  known = HasKey(key.c_str());
  if (known) return GetFontByKey(key.c_str(), &font);
  hr = finder.CreateEmbeddedFont(&made);
  font = made.get();
  return hr;
}

HRESULT CFontCollection::AddUsage(std::unique_ptr<CEmbeddedFont> font, const std::u16string& key,
                                  std::size_t& position) {
  // The font's own face and style may differ in case from the key that led
  // to it; both find it from now on.
  BSTR face = nullptr;
  std::u16string fontFace;
  HRESULT hr = font->GetFaceName(&face);
  hr = TakeText(hr, face, fontFace);
  std::u16string fontKey;
  if (SUCCEEDED(hr)) hr = KeyOf(fontFace.c_str(), font->GetStyle(), fontKey);
  if (FAILED(hr)) return hr;
  usages_.push_back(std::make_unique<CFontUsage>(std::move(font)));
  position = usages_.size() - 1;
  index_[fontKey] = position;
  index_[key] = position;
  return S_OK;
}

HRESULT CFontCollection::BindText(TextEntry& entry) {
  try {
    std::u16string key;
    bool known = false;
    CEmbeddedFont* font = nullptr;
    std::unique_ptr<CEmbeddedFont> made;
    HRESULT hr = FindFont(entry, key, known, font, made);
    if (FAILED(hr)) return hr;

    hr = ShapeEntry(*font, entry);
    if (FAILED(hr)) return hr;

    const FontStyle fontStyle = font->GetStyle();
    if (entry.style != fontStyle && fontStyle == FontStyle::Regular) entry.styleSimulation = 1;
    BSTR face = nullptr;
    hr = font->GetFaceName(&face);
    hr = TakeText(hr, face, entry.faceName);
    if (FAILED(hr)) return hr;
    entry.style = fontStyle;

    std::size_t position = 0;
    if (known) {
      position = index_.at(key);
    } else {
      hr = AddUsage(std::move(made), key, position);
      if (FAILED(hr)) return hr;
    }
    return usages_[position]->AddGlyphs(entry.text.c_str(), entry.glyphs.data(),
                                        static_cast<UINT>(entry.glyphs.size()));
  } catch (const CXDException& error) {
    return error.GetHResult();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CFontCollection::GetFontByKey(LPCWSTR key, CEmbeddedFont** font) {
  if (!font) return E_POINTER;
  *font = nullptr;
  // A key that is not in the index names no font; it must not fall on
  // whichever font sits first.
  const auto found = key ? index_.find(key) : index_.end();
  if (found == index_.end() || found->second >= usages_.size()) return E_FAIL;
  CFontUsage& usage = *usages_[found->second];
  if (usage.IsSubsetAllowed()) {
    const HRESULT hr = usage.RefreshSubset();
    if (FAILED(hr)) return hr;
  }
  *font = usage.GetFont();
  return S_OK;
}
