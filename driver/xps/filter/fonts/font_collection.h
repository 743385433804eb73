#pragma once
// CFontCollection: the font objects of one font manager, one per distinct
// face and style (by MakeFontKey), with the glyphs every text registered
// with each font uses. Fonts are handed out with their subset refreshed, so
// a part written after several registrations covers all their glyphs.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/xps/filter/fonts/font_usage.h"
#include "driver/xps/filter/fonts/text_entry.h"

class CFontCollection {
 public:
  CFontCollection() = default;
  // Destroys the usages from the last to the first, each with its font.
  virtual ~CFontCollection();
  CFontCollection(const CFontCollection&) = delete;
  CFontCollection& operator=(const CFontCollection&) = delete;

  // Selects the entry's font, shapes its text into its glyph run, settles
  // its face and style (marking a style the font lacks for simulation) and
  // records its glyphs with the font. The selection runs every time; when
  // its result (or, if it fails, the requested face and style) is already
  // in the collection, that font is used. E_UNEXPECTED when no font can be
  // selected and none is known under the requested face and style, or the
  // shaping leaves no glyph run; otherwise the failure of the step. On
  // failure a font made for the entry is destroyed again.
  HRESULT BindText(TextEntry& entry);

  // The font under key, with its subset refreshed when it may be subset.
  // The collection keeps ownership. E_POINTER for a null out, E_FAIL for a
  // key not in the collection, the failure of the refresh.
  HRESULT GetFontByKey(LPCWSTR key, CEmbeddedFont** font);

  bool HasKey(LPCWSTR key) const;

 private:
  HRESULT FindFont(const TextEntry& entry, std::u16string& key, bool& known, CEmbeddedFont*& font,
                   std::unique_ptr<CEmbeddedFont>& made);
  HRESULT AddUsage(std::unique_ptr<CEmbeddedFont> font, const std::u16string& key, std::size_t& position);

  std::vector<std::unique_ptr<CFontUsage>> usages_;
  std::map<std::u16string, std::size_t> index_;
};
