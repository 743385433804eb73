#pragma once
// GDI+ string measurement and font-family metrics, over the GDI layer's
// realised fonts and HarfBuzz.
//
// What a measurement is here: the typographic box of the string set as one
// unwrapped line in the given font alone. Its width is the sum of the
// nominal advances (the font's horizontal metrics, unhinted) of the glyphs
// HarfBuzz shapes the string into, run by script run; its height is the
// font's cell, Windows ascent plus descent, as GDI reports it in tmHeight
// before rounding. There is never any font fallback: characters the font
// lacks measure as its missing glyph. Trailing white space counts when the
// format has StringFormatFlagsMeasureTrailingSpaces and is dropped
// otherwise. Units are the device's pixels.
//
// Every call needs a live GdiplusStartup (GdiplusNotInitialized otherwise).
// Objects are owned by the caller and freed with their Delete call; the
// generic typographic format is the library's and is never freed.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

using REAL = float;
using UINT16 = USHORT;

struct PointF {
  REAL X;
  REAL Y;
};

struct RectF {
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

struct GpGraphics;
struct GpStringFormat;
struct GpFont;
struct GpFontFamily;
struct GpMatrix;

// String format flags.
inline constexpr INT StringFormatFlagsNoFitBlackBox = 0x0004;
inline constexpr INT StringFormatFlagsNoFontFallback = 0x0400;
inline constexpr INT StringFormatFlagsMeasureTrailingSpaces = 0x0800;
inline constexpr INT StringFormatFlagsNoWrap = 0x1000;
inline constexpr INT StringFormatFlagsLineLimit = 0x2000;
inline constexpr INT StringFormatFlagsNoClip = 0x4000;

// Driver string options: text holds glyph indices unless CmapLookup is
// set; RealizedAdvance places each glyph after the one before it by its
// advance, from the first position alone.
inline constexpr INT DriverStringOptionsCmapLookup = 0x0001;
inline constexpr INT DriverStringOptionsVertical = 0x0002;
inline constexpr INT DriverStringOptionsRealizedAdvance = 0x0004;

// Style argument of the family metrics; only the regular style's metrics
// exist here, and every style gets them.
inline constexpr INT FontStyleRegular = 0;

// A graphics over a live display context (Win32Error with
// ERROR_INVALID_HANDLE otherwise).
GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);

// The generic typographic format: NoFitBlackBox, LineLimit and NoClip set.
// It is shared and read-only: clone it to change its flags
// (GdipSetStringFormatFlags on it gives InvalidParameter).
GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
// Deleting the generic format does nothing.
GpStatus GdipDeleteStringFormat(GpStringFormat* format);

// The font selected into a context, at its realised em size in pixels
// (InvalidParameter when the context has none).
GpStatus GdipCreateFontFromDC(HDC dc, GpFont** font);
// A font realised from a request as CreateFontIndirectW realises it; the
// context must be live. Win32Error, with GDI's last error, when the
// request cannot be realised.
GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logFont, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// The em size in pixels.
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
// The family of the font's face, as a new object.
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
// Design units: the cell ascent (Windows ascent, or hhea's ascender for a
// face without one) and the em height.
GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent);
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* emHeight);

// Measures length units of text (-1: up to the terminator). The box starts
// at the layout rectangle's origin; the rectangle's size must be 0 by 0
// (no limit): wrapping and clipping to a rectangle are not offered and give
// NotImplemented. fitted (may be null) receives the units measured and
// lines (may be null) 1, or 0 for an empty text, which measures 0 by 0.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* box,
                           INT* fitted, INT* lines);

// Measures a run of length glyph indices as a reader sets them from the
// baseline origin positions[0]: each glyph after the one before by its
// nominal advance (the font's horizontal metrics, unhinted), no shaping and
// no substitution. The box's width is the sum of those advances and its
// height the font's cell, in the device's pixels; it starts a cell ascent
// above the origin. Only DriverStringOptionsRealizedAdvance is offered and
// only without a matrix (NotImplemented otherwise). InvalidParameter for a
// negative length, null arguments or a glyph index beyond the font; an
// empty run measures 0 by 0 at the origin.
GpStatus GdipMeasureDriverString(GpGraphics* graphics, const UINT16* text, INT length, const GpFont* font,
                                 const PointF* positions, INT flags, const GpMatrix* matrix, RectF* box);
