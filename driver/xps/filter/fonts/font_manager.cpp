/*
 * Keeps one text entry per registered name in an ordered map, and answers every accessor through
 * FindEntry. RegisterText binds a new entry to the font collection before storing it. FontOf finds
 * an entry's font object in that collection by the key MakeFontKey builds from the entry's face
 * and style.
 */
#include "driver/xps/filter/fonts/font_manager.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "driver/xps/filter/fonts/font_key.h"

namespace {

bool IsEmpty(LPCWSTR text) { return !text || !*text; }

// A malloc copy of count items, which the caller frees with free.
template <typename T>
HRESULT CopyOut(const std::vector<T>& items, T** copy, UINT* count) {
  *copy = static_cast<T*>(std::malloc(items.empty() ? 1 : items.size() * sizeof(T)));
  if (!*copy) return E_OUTOFMEMORY;
  if (!items.empty()) std::memcpy(*copy, items.data(), items.size() * sizeof(T));
  *count = static_cast<UINT>(items.size());
  return S_OK;
}

}  // namespace

// The body runs before the members are destroyed. collection_ is declared after texts_ and so
// would otherwise be destroyed first, so clearing here frees every entry while the collection
// still exists.
CFontManager::~CFontManager() { texts_.clear(); }

HRESULT CFontManager::FindEntry(LPCWSTR name, TextEntry*& entry) {
  entry = nullptr;
  if (IsEmpty(name)) return E_INVALIDARG;
  try {
    // Looking up builds a std::u16string from name, which can throw. That is why the lookup sits
    // in the try block and any std::exception maps to E_FAIL.
    const auto found = texts_.find(name);
    if (found == texts_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    entry = found->second.get();
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CFontManager::RegisterText(LPCWSTR name, LPCWSTR text, LPCWSTR face, int pointSize, FontStyle style) {
  if (IsEmpty(name) || IsEmpty(text) || IsEmpty(face)) return E_INVALIDARG;
  try {
    std::u16string key(name);
    // A duplicate name returns S_OK without binding again, so the first registration's text, face
    // and size stay.
    if (texts_.count(key) > 0) return S_OK;
    std::unique_ptr<TextEntry> entry(new (std::nothrow) TextEntry);
    if (!entry) return E_OUTOFMEMORY;
    entry->text = text;
    entry->faceName = face;
    entry->pointSize = pointSize;
    entry->style = style;
    // requestedStyle keeps the style asked for, which MeasureText uses when styleSimulation is
    // set. FontOf keys the font by style.
    entry->requestedStyle = style;
    // Binding happens before the entry is stored, so a failed bind leaves the name unregistered
    // and the entry is freed.
    const HRESULT hr = collection_.BindText(*entry);
    if (FAILED(hr)) return hr;
    texts_.emplace(std::move(key), std::move(entry));
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CFontManager::GetPointSize(LPCWSTR name, int* size) {
  if (!size) return E_POINTER;
  TextEntry* entry = nullptr;
  const HRESULT hr = FindEntry(name, entry);
  if (SUCCEEDED(hr)) *size = entry->pointSize;
  return hr;
}

HRESULT CFontManager::NeedsStyleSimulation(LPCWSTR name, int* mark) {
  if (!mark) return E_POINTER;
  TextEntry* entry = nullptr;
  const HRESULT hr = FindEntry(name, entry);
  if (SUCCEEDED(hr)) *mark = entry->styleSimulation;
  return hr;
}

HRESULT CFontManager::GetGlyphIndices(LPCWSTR name, USHORT** glyphs, UINT* count) {
  if (!glyphs || !count) return E_POINTER;
  *glyphs = nullptr;
  *count = 0;
  TextEntry* entry = nullptr;
  const HRESULT hr = FindEntry(name, entry);
  return FAILED(hr) ? hr : CopyOut(entry->glyphs, glyphs, count);
}

HRESULT CFontManager::GetClusters(LPCWSTR name, ClusterRecord** clusters, UINT* count) {
  if (!clusters || !count) return E_POINTER;
  *clusters = nullptr;
  *count = 0;
  TextEntry* entry = nullptr;
  const HRESULT hr = FindEntry(name, entry);
  return FAILED(hr) ? hr : CopyOut(entry->clusters, clusters, count);
}

HRESULT CFontManager::MeasureText(LPCWSTR name, bool includeDescent, double extent[2], double originShift[2]) {
  if (!extent || !originShift) return E_POINTER;
  TextEntry* entry = nullptr;
  HRESULT hr = FindEntry(name, entry);
  CEmbeddedFont* font = nullptr;
  // FontOf runs only when the lookup succeeded, so entry is non-null past the FAILED check.
  if (SUCCEEDED(hr)) hr = FontOf(*entry, &font);
  if (FAILED(hr)) return hr;
  // With simulation set, the requested style is measured, e.g. Bold asked and a Regular face
  // found. Otherwise the font's own style is measured.
  const FontStyle style = entry->styleSimulation ? entry->requestedStyle : font->GetStyle();
  return font->Measure(entry->text.c_str(), entry->glyphs.data(), static_cast<UINT>(entry->glyphs.size()),
                       entry->pointSize, style, includeDescent, extent, originShift);
}

HRESULT CFontManager::GetFont(LPCWSTR name, CEmbeddedFont** font) {
  if (!font) return E_POINTER;
  *font = nullptr;
  TextEntry* entry = nullptr;
  const HRESULT hr = FindEntry(name, entry);
  return FAILED(hr) ? hr : FontOf(*entry, font);
}

HRESULT CFontManager::FontOf(const TextEntry& entry, CEmbeddedFont** font) {
  BSTR key = nullptr;
  HRESULT hr = MakeFontKey(entry.faceName.c_str(), entry.style, &key);
  // HasKey is checked first, so a key missing from the collection gives E_FAIL rather than a call
  // to GetFontByKey.
  if (SUCCEEDED(hr)) hr = collection_.HasKey(key) ? collection_.GetFontByKey(key, font) : E_FAIL;
  // Runs on success and failure alike, and SysFreeString ignores a null key.
  SysFreeString(key);
  return hr;
}
