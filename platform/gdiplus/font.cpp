// GDI+ fonts and families over the GDI layer's realised faces.

#include <new>

#include "platform/com/hresult.h"
#include "platform/gdi/object_table.h"
#include "platform/gdiplus/objects.h"
#include "platform/kernel/kernel.h"

namespace {

// The new font shares the realised face, which keeps the face alive for as long as the font
// exists. When allocation fails, *font is null and the face reference passed in is dropped.
GpStatus MakeFont(std::shared_ptr<const CRealisedFont> face, GpFont** font) {
  *font = new (std::nothrow) GpFont{std::move(face), 0};
  if (!*font) return OutOfMemory;
  (*font)->emSize = static_cast<REAL>((*font)->face->PixelsPerEm());
  return Ok;
}

}  // namespace

void CellUnits(const CRealisedFont& face, long& ascent, long& descent) {
  const FontMetricTables& tables = face.Tables();
  // OS/2 is used only when the face has it and its Windows ascent and descent add up to more than
  // zero; hhea's Descender is negative and is negated to give a positive descent.
  if (tables.hasOs2 && tables.os2.usWinAscent + tables.os2.usWinDescent > 0) {
    ascent = tables.os2.usWinAscent;
    descent = tables.os2.usWinDescent;
  } else {
    ascent = tables.hhea.Ascender;
    descent = -tables.hhea.Descender;
  }
}

LineBox LineBoxOf(const GpFont& font, double advanceUnits) {
  long cellAscent = 0;
  long cellDescent = 0;
  CellUnits(*font.face, cellAscent, cellDescent);
  // E.g. emSize 16 and 2048 units per em give 1/128 px per unit: an advance of 1024 units is 8 px
  // wide, and a cell of 1900 + 500 units is 18.75 px high.
  const double pixelsPerUnit = font.emSize / static_cast<double>(font.face->UnitsPerEm());
  return {advanceUnits * pixelsPerUnit, (cellAscent + cellDescent) * pixelsPerUnit, cellAscent * pixelsPerUnit};
}

GpStatus GdipCreateFontFromDC(HDC dc, GpFont** font) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!font) return InvalidParameter;
  *font = nullptr;
  const std::shared_ptr<const CFontObject> selected = SelectedFont(dc);
  // Covers a context with no font selected as well as a context that is not live.
  if (!selected) return InvalidParameter;
  return MakeFont(selected->realised, font);
}

GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logFont, GpFont** font) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!font || !logFont) return InvalidParameter;
  *font = nullptr;
  if (!IsDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Win32Error;
  }
  // Realised exactly as GDI would, then the GDI object is let go: the face
  // lives on in the GDI+ font.
  const HFONT created = CreateFontIndirectW(logFont);
  if (!created) return Win32Error;
  // The lookup must come before DeleteObject, which ends the handle; the shared pointer kept here
  // keeps the realised face alive.
  const std::shared_ptr<const CFontObject> object = FindFont(created);
  DeleteObject(created);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Win32Error;
  }
  return MakeFont(object->realised, font);
}

GpStatus GdipDeleteFont(GpFont* font) {
  if (!font) return InvalidParameter;
  // Only this font's share of the face goes; a family taken from it with GdipGetFamily holds its
  // own share and outlives it.
  delete font;
  return Ok;
}

GpStatus GdipGetFontSize(GpFont* font, REAL* size) {
  if (!font || !size) return InvalidParameter;
  *size = font->emSize;
  return Ok;
}

GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family) {
  if (!font || !family) return InvalidParameter;
  *family = new (std::nothrow) GpFontFamily{font->face};
  return *family ? Ok : OutOfMemory;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
  if (!family) return InvalidParameter;
  delete family;
  return Ok;
}

GpStatus GdipGetCellAscent(const GpFontFamily* family, INT /*style*/, UINT16* ascent) {
  if (!family || !ascent) return InvalidParameter;
  long cellAscent = 0;
  long cellDescent = 0;
  CellUnits(*family->face, cellAscent, cellDescent);
  *ascent = static_cast<UINT16>(cellAscent);
  return Ok;
}

GpStatus GdipGetEmHeight(const GpFontFamily* family, INT /*style*/, UINT16* emHeight) {
  if (!family || !emHeight) return InvalidParameter;
  *emHeight = static_cast<UINT16>(family->face->UnitsPerEm());
  return Ok;
}
