#pragma once
// CFontManager: what the Fonts subsystem shows to watermark composition.
// A watermark registers each of its texts under a name with the face, point
// size and style it asks for; registration selects a font, makes or reuses
// its font object, shapes the text and records its glyphs for the font's
// subset. Afterwards composition asks, by that name, for the point size,
// whether bold or italic is to be simulated, the glyph run, the text's
// measurements and the font object whose part it embeds.
//
// One manager serves one watermark object (one page) and is used by that
// page's thread alone. Names compare exactly (UTF-16 code units). Every
// accessor fails for a name never registered, with
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND), and changes nothing.

#include <map>
#include <memory>
#include <string>

#include "driver/xps/filter/fonts/font_collection.h"

class CFontManager {
 public:
  CFontManager() = default;
  // Frees every text entry, then the collection destroys the fonts.
  virtual ~CFontManager();
  CFontManager(const CFontManager&) = delete;
  CFontManager& operator=(const CFontManager&) = delete;

  // E_INVALIDARG for an empty name, text or face. A name already registered
  // keeps what it has: S_OK and nothing changes. Otherwise the failure of
  // binding the text (then the name stays unregistered).
  HRESULT RegisterText(LPCWSTR name, LPCWSTR text, LPCWSTR face, int pointSize, FontStyle style);

  HRESULT GetPointSize(LPCWSTR name, int* size);
  // 1 when the font lacks the requested bold or italic and is Regular: the
  // reader of the document is to simulate the style.
  HRESULT NeedsStyleSimulation(LPCWSTR name, int* mark);
  // A copy of the glyph indices (malloc; the caller frees it with free) and
  // their count. E_OUTOFMEMORY.
  HRESULT GetGlyphIndices(LPCWSTR name, USHORT** glyphs, UINT* count);
  // A copy of the cluster records, likewise.
  HRESULT GetClusters(LPCWSTR name, ClusterRecord** clusters, UINT* count);
  // The text's extent and origin shift in XPS units (CEmbeddedFont::Measure)
  // with the style the reader will draw: the requested one when it is to be
  // simulated, the font's own otherwise.
  HRESULT MeasureText(LPCWSTR name, bool includeDescent, double extent[2], double originShift[2]);
  // The text's font object, subset refreshed; it stays the manager's and
  // lives as long as the manager. E_FAIL when its key is not in the
  // collection.
  HRESULT GetFont(LPCWSTR name, CEmbeddedFont** font);

 private:
  HRESULT FindEntry(LPCWSTR name, TextEntry*& entry);
  // The entry's font, by the key of its face and style.
  HRESULT FontOf(const TextEntry& entry, CEmbeddedFont** font);

  std::map<std::u16string, std::unique_ptr<TextEntry>> texts_;
  CFontCollection collection_;
};
