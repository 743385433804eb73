#pragma once
// CFontSelector: resolves a requested face, style and size, and the text to
// be drawn, to an installed face that exists, may be embedded and covers the
// text, and to the style that face really offers.
//
// Every step works on the selector's own context, its current font and the
// face name under examination. Select releases the font before it returns,
// so a selector hands on a name and a style, never a font handle.

#include <string>
#include <vector>

#include "driver/xps/filter/fonts/gdi_font_context.h"
#include "platform/com/bstr.h"

// What the enumeration callback of FaceExists and HasStyle records.
struct FaceProbe {
  int found;         // the callback was called at all
  int styleMatched;  // an entry had requestedStyle
  FontStyle requestedStyle;
};

// One face of the fallback search and how many glyphs of the text it has.
struct FaceCandidate {
  std::u16string faceName;
  unsigned covered;  // output glyphs that are not the face's default glyph
};

class CFontSelector : public CGdiFontContext {
 public:
  // Throws CXDException when the display context cannot be made.
  CFontSelector() = default;
  ~CFontSelector() override = default;

  // E_INVALIDARG for an empty face or text; otherwise the failure of the
  // step that failed (E_FAIL when neither the face nor the icon-title face
  // may be embedded). On success GetResult answers.
  HRESULT Select(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text);

  // A copy of the chosen face (the caller frees it) and the chosen style.
  // E_POINTER for a null out pointer, E_UNEXPECTED before a successful
  // Select, E_OUTOFMEMORY when the copy cannot be made.
  HRESULT GetResult(BSTR* face, FontStyle* style) const;

 private:
  HRESULT SelectFace(LPCWSTR face, FontStyle style, int pointSize, LPCWSTR text);
  HRESULT ResolveStyle(FontStyle requested);
  HRESULT PickBaseFace(LPCWSTR face, int pointSize);
  HRESULT FaceExists(const std::u16string& face, bool& exists);
  HRESULT HasStyle(const std::u16string& face, FontStyle style, bool& matched);
  HRESULT ProbeFace(const std::u16string& face, FaceProbe& probe);
  HRESULT IsEmbeddable(bool& embeddable);
  HRESULT ProbeCoverage(LPCWSTR text, bool& missing, unsigned& covered);
  HRESULT FindCoveringFace(int pointSize, LPCWSTR text, std::vector<FaceCandidate>& candidates);
  HRESULT TryFace(const std::u16string& face, int pointSize, LPCWSTR text, std::vector<FaceCandidate>& candidates,
                  bool& found);
  HRESULT QueryActualFace(std::u16string* face, FontStyle* style);

  bool selected_ = false;
  std::u16string faceName_;
  FontStyle style_ = FontStyle::Regular;
};
