#pragma once
// CGdiFontContext: the display context every font operation of the Fonts
// subsystem runs on, with the font currently selected into it.
//
// The context is made by the constructor and deleted by the destructor; a
// font made by CreateFont stays selected until the next CreateFont or
// ReleaseFont. Not for use by two threads at once.

#include "driver/xps/filter/fonts/font_style.h"
#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"

class CGdiFontContext {
 public:
  // Throws CXDException with the HRESULT of the platform's last error when
  // the display context cannot be made.
  CGdiFontContext();
  // ReleaseFont, then the context is deleted.
  virtual ~CGdiFontContext();
  CGdiFontContext(const CGdiFontContext&) = delete;
  CGdiFontContext& operator=(const CGdiFontContext&) = delete;

  // Makes a font of face at pointSize points in style (Regular when style is
  // null) and selects it into the context, releasing the current font first.
  // E_INVALIDARG for a null face or one of LF_FACESIZE (32) characters or
  // more, and then nothing changes; the platform's last error as an HRESULT
  // when the font cannot be made.
  virtual HRESULT CreateFont(LPCWSTR face, const FontStyle* style, int pointSize);
  virtual HRESULT CreateFont(LPCWSTR face, int pointSize);
  virtual HRESULT CreateFont(LPCWSTR face, FontStyle style, int pointSize);
  // Selects back the font the current one displaced and deletes the current
  // one.
  virtual void ReleaseFont();

  HDC GetDeviceContext() const { return dc_; }
  // The font made by the last CreateFont, or null.
  HFONT GetCurrentFont() const { return currentFont_; }

 private:
  HDC dc_ = nullptr;
  HFONT currentFont_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};
