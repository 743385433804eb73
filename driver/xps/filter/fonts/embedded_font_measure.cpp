// CEmbeddedFont::Measure: the size of a text as it will be drawn, in XPS
// units. The platform's layout box of the line gives the height, and the
// width is that of the text's own glyph run as the reader sets it: the
// layout box shapes the text anew, and where the run's glyphs differ (simple
// scripts drawn through the character map, without the font's ligatures)
// its width would not be the drawing's. Two corrections follow. Drawn in the font's own style, the ink of the
// first and last glyph may reach outside the box (an italic j, an f), so
// their ABC overhangs are added. Drawn with a style the reader simulates,
// the reader widens the glyphs (bold) or slants them (italic), so the box
// grows by what the simulation adds.

#include <climits>
#include <cmath>
#include <memory>

#include "driver/xps/filter/fonts/embedded_font.h"
#include "driver/xps/filter/fonts/last_error.h"
#include "platform/gdi/font_queries.h"
#include "platform/gdiplus/measure.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr double kXpsUnitsPerInch = 96;
// The reader's bold simulation widens each glyph by 2% of the em, and
// raises the line by as much; its italic simulation slants by 20 degrees.
constexpr double kBoldWidening = 0.02;
constexpr double kItalicSlant = 0.3490658503988659;

// Who frees what: each holder deletes its GDI+ object.
struct GraphicsRelease {
  void operator()(GpGraphics* graphics) const { GdipDeleteGraphics(graphics); }
};
struct FormatRelease {
  void operator()(GpStringFormat* format) const { GdipDeleteStringFormat(format); }
};
struct FontRelease {
  void operator()(GpFont* font) const { GdipDeleteFont(font); }
};
struct FamilyRelease {
  void operator()(GpFontFamily* family) const { GdipDeleteFontFamily(family); }
};
using GraphicsPtr = std::unique_ptr<GpGraphics, GraphicsRelease>;
using FormatPtr = std::unique_ptr<GpStringFormat, FormatRelease>;
using FontPtr = std::unique_ptr<GpFont, FontRelease>;
using FamilyPtr = std::unique_ptr<GpFontFamily, FamilyRelease>;

// One unwrapped line, trailing spaces counted, never another font.
GpStatus MakeLineFormat(FormatPtr& format) {
  GpStringFormat* generic = nullptr;
  GpStatus status = GdipStringFormatGetGenericTypographic(&generic);
  GpStringFormat* clone = nullptr;
  if (status == Ok) status = GdipCloneStringFormat(generic, &clone);
  format.reset(clone);
  INT flags = 0;
  if (status == Ok) status = GdipGetStringFormatFlags(format.get(), &flags);
  if (status != Ok) return status;
  flags &= ~(StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
  flags |= StringFormatFlagsNoFontFallback | StringFormatFlagsMeasureTrailingSpaces;
  return GdipSetStringFormatFlags(format.get(), flags);
}

// The font as the context holds it. The request is read back in its wide
// form: a face name outside the ANSI code page would not survive the
// narrow one, and the box would be measured in another face.
GpStatus MakeMeasuringFont(HDC dc, HFONT current, FontPtr& font) {
  GpFont* made = nullptr;
  LOGFONTW logFont{};
  GpStatus status = GenericError;
  if (current && GetObjectW(current, sizeof logFont, &logFont) == static_cast<int>(sizeof logFont)) {
    status = GdipCreateFontFromLogfontW(dc, &logFont, &made);
  } else {
    status = GdipCreateFontFromDC(dc, &made);
  }
  font.reset(made);
  return status;
}

}  // namespace

HRESULT CEmbeddedFont::MeasureLayoutBox(LPCWSTR text, const USHORT* glyphs, UINT glyphCount, double& width,
                                        double& height) {
  width = 0;
  height = 0;
  if (glyphCount > static_cast<UINT>(INT_MAX)) return E_INVALIDARG;
  const HDC dc = GetDeviceContext();
  GpGraphics* rawGraphics = nullptr;
  GpStatus status = GdipCreateFromHDC(dc, &rawGraphics);
  const GraphicsPtr graphics(rawGraphics);
  FormatPtr format;
  if (status == Ok) status = MakeLineFormat(format);
  FontPtr font;
  if (status == Ok) status = MakeMeasuringFont(dc, GetCurrentFont(), font);
  RectF box{};
  if (status == Ok) {
    const RectF unbounded{0, 0, 0, 0};
    status = GdipMeasureString(graphics.get(), text, -1, font.get(), &unbounded, format.get(), &box, nullptr,
                               nullptr);
  }
  RectF run{};
  if (status == Ok) {
    const PointF origin{0, 0};
    status = GdipMeasureDriverString(graphics.get(), glyphs, static_cast<INT>(glyphCount), font.get(), &origin,
                                     DriverStringOptionsRealizedAdvance, nullptr, &run);
  }
  if (status != Ok) return HResultFromLastError();
  width = run.Width;
  height = box.Height;
  return S_OK;
}

HRESULT CEmbeddedFont::AddOverhangs(const USHORT* glyphs, UINT glyphCount, double extent[2],
                                    double originShift[2]) {
  const HDC dc = GetDeviceContext();
  ABC first{};
  ABC last{};
  if (!GetCharABCWidthsI(dc, 0, 1, &glyphs[0], &first) ||
      !GetCharABCWidthsI(dc, 0, 1, &glyphs[glyphCount - 1], &last)) {
    return HResultFromLastError();
  }
  const double unitsPerPixel = kXpsUnitsPerInch / GetDeviceCaps(dc, LOGPIXELSX);
  if (first.abcA < 0) {
    originShift[0] = -first.abcA * unitsPerPixel;
    extent[0] += originShift[0];
  }
  if (last.abcC < 0) extent[0] += -last.abcC * unitsPerPixel;
  return S_OK;
}

HRESULT CEmbeddedFont::AddSimulation(FontStyle style, UINT glyphCount, double extent[2]) {
  const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
  const bool italic = style == FontStyle::Italic || style == FontStyle::BoldItalic;
  if (!bold && !italic) return E_FAIL;

  const HDC dc = GetDeviceContext();
  GpFont* rawFont = nullptr;
  const GpStatus created = GdipCreateFontFromDC(dc, &rawFont);
  const FontPtr font(rawFont);
  REAL emSize = 0;
  if (created != Ok || GdipGetFontSize(font.get(), &emSize) != Ok) return HResultFromLastError();

  if (bold) {
    const double widening = kBoldWidening * emSize;
    extent[1] += widening;
    extent[0] += glyphCount * widening;
  }
  if (italic) {
    GpFontFamily* rawFamily = nullptr;
    if (GdipGetFamily(font.get(), &rawFamily) != Ok) return HResultFromLastError();
    const FamilyPtr family(rawFamily);
    UINT16 cellAscent = 0;
    UINT16 emHeight = 0;
    REAL size = 0;
    if (GdipGetCellAscent(family.get(), FontStyleRegular, &cellAscent) != Ok ||
        GdipGetEmHeight(family.get(), FontStyleRegular, &emHeight) != Ok || emHeight == 0 ||
        GdipGetFontSize(font.get(), &size) != Ok) {
      return HResultFromLastError();
    }
    const double ascent =
        kXpsUnitsPerInch / GetDeviceCaps(dc, LOGPIXELSY) * (size * static_cast<double>(cellAscent) / emHeight);
    extent[0] += std::tan(kItalicSlant) * ascent;
  }
  return S_OK;
}

HRESULT CEmbeddedFont::Measure(LPCWSTR text, const USHORT* glyphs, UINT glyphCount, int pointSize, FontStyle style,
                               bool includeDescent, double extent[2], double originShift[2]) {
  if (!extent || !originShift || !glyphs) return E_POINTER;
  if (!text || !*text || glyphCount == 0) return E_INVALIDARG;

  HRESULT hr = CreateFont(faceName_.c_str(), style_, pointSize);
  if (FAILED(hr)) return hr;
  const HDC dc = GetDeviceContext();
  // A stale last error must not stand for a failure that left none.
  SetLastError(ERROR_SUCCESS);
  double width = 0;
  double height = 0;
  hr = MeasureLayoutBox(text, glyphs, glyphCount, width, height);
  if (FAILED(hr)) return hr;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) return HResultFromLastError();

  const double unitsPerPixelX = kXpsUnitsPerInch / GetDeviceCaps(dc, LOGPIXELSX);
  const double unitsPerPixelY = kXpsUnitsPerInch / GetDeviceCaps(dc, LOGPIXELSY);
  extent[1] = (includeDescent ? height : height - metrics.tmDescent) * unitsPerPixelY;
  extent[0] = width * unitsPerPixelX;
  originShift[0] = 0;
  originShift[1] = 0;
  if (style == style_) return AddOverhangs(glyphs, glyphCount, extent, originShift);
  return AddSimulation(style, glyphCount, extent);
}
