/*
 * Owns a display device context and at most one font made for it. Each CreateFont overload ends in
 * the pointer form, which builds a LOGFONTW, releases the old font and selects the new one.
 * ReleaseFont undoes that selection, and the destructor releases before deleting the context.
 */
#include "driver/xps/filter/fonts/gdi_font_context.h"

#include <algorithm>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/fonts/last_error.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr int kPointsPerInch = 72;

// Weight and italic given to the platform for a style.
void ApplyStyle(FontStyle style, LOGFONTW& logFont) {
  switch (style) {
    case FontStyle::Bold:
      logFont.lfWeight = FW_BOLD;
      break;
    case FontStyle::Italic:
      logFont.lfItalic = 1;
      break;
    case FontStyle::BoldItalic:
      logFont.lfWeight = FW_BOLD;
      logFont.lfItalic = 1;
      break;
    case FontStyle::Regular:
    default:
      break;
  }
}

}  // namespace

CGdiFontContext::CGdiFontContext() : dc_(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
  // A context that cannot be made throws, so no object exists without one.
  if (!dc_) ThrowHResult(HResultFromLastError());
}

CGdiFontContext::~CGdiFontContext() {
  ReleaseFont();
  // The font is released first so the context is deleted with its original font selected back.
  DeleteDC(dc_);
}

HRESULT CGdiFontContext::CreateFont(LPCWSTR face, const FontStyle* style, int pointSize) {
  LOGFONTW logFont{};
  // A negative height asks for the character height. At 96 dots per inch, 12 points gives
  // MulDiv(12, 96, 72) = 16, so the height is -16.
  logFont.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc_, LOGPIXELSY), kPointsPerInch);
  logFont.lfWeight = FW_NORMAL;
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = CLEARTYPE_QUALITY;

  // The checks come before any release, so a bad face leaves the current font selected.
  if (!face) return E_INVALIDARG;
  const std::size_t length = WideLength(face);
  if (length >= static_cast<std::size_t>(LF_FACESIZE)) return E_INVALIDARG;
  // length + 1 also copies the terminator into lfFaceName.
  std::copy(face, face + length + 1, logFont.lfFaceName);
  if (style) ApplyStyle(*style, logFont);

  // Releasing first means a failure at CreateFontIndirectW leaves no current font.
  if (currentFont_) ReleaseFont();
  const HFONT font = CreateFontIndirectW(&logFont);
  if (!font) return HResultFromLastError();
  currentFont_ = font;
  // Because the old font was released just above, what this selection displaces is the context's
  // original font, which ReleaseFont restores.
  previousFont_ = SelectObject(dc_, font);
  return S_OK;
}

HRESULT CGdiFontContext::CreateFont(LPCWSTR face, int pointSize) { return CreateFont(face, nullptr, pointSize); }

HRESULT CGdiFontContext::CreateFont(LPCWSTR face, FontStyle style, int pointSize) {
  return CreateFont(face, &style, pointSize);
}

void CGdiFontContext::ReleaseFont() {
  // The displaced font is selected back before DeleteObject, so the font being deleted is no
  // longer selected into the context.
  if (previousFont_) {
    SelectObject(dc_, previousFont_);
    previousFont_ = nullptr;
  }
  if (currentFont_) {
    DeleteObject(currentFont_);
    currentFont_ = nullptr;
  }
}
