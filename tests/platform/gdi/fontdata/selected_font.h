#pragma once
// A display context with one font selected, for tests of the queries that
// read the selected font. Who frees what: the destructor selects the old
// font back, deletes the font, then the context.

#include <string>

#include "platform/gdi/gdi.h"

class CSelectedFont {
 public:
  // pixelHeight is the em height in pixels (lfHeight = -pixelHeight).
  CSelectedFont(const std::u16string& face, LONG pixelHeight, LONG weight = FW_NORMAL, bool italic = false)
      : dc_(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
    LogFont.lfHeight = -pixelHeight;
    LogFont.lfWeight = weight;
    LogFont.lfItalic = italic ? 1 : 0;
    LogFont.lfCharSet = DEFAULT_CHARSET;
    LogFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    LogFont.lfQuality = CLEARTYPE_QUALITY;
    face.copy(LogFont.lfFaceName, LF_FACESIZE - 1);
    font_ = CreateFontIndirectW(&LogFont);
    if (dc_ && font_) previous_ = SelectObject(dc_, font_);
  }
  ~CSelectedFont() {
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  CSelectedFont(const CSelectedFont&) = delete;
  CSelectedFont& operator=(const CSelectedFont&) = delete;

  bool Ready() const { return dc_ && font_; }
  HDC Dc() const { return dc_; }
  HFONT Font() const { return font_; }

  LOGFONTW LogFont{};

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};
