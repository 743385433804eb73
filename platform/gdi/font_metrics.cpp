/*
 * Derives GDI text and outline metrics for a font object from copies of its face's OS/2, hhea,
 * head and post tables, scaled to the realised size with Scale. FillTextMetrics fills a
 * TEXTMETRICW. BuildOutlineTextMetrics reuses it as the first part of the OUTLINETEXTMETRICW,
 * appends the four face names after the fixed structure, and stores their offsets in its string
 * fields. Without an OS/2 table, values fall back to hhea, post or fixed defaults, and the style
 * bits come from the FreeType face through WithFace.
 */
#include "platform/gdi/font_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr LONG kPixelsPerInch = 96;
constexpr UINT kItalicSelection = 0x01;
constexpr UINT kBoldSelection = 0x20;

// The face's style bits of fsSelection; a face without an OS/2 table gets
// them from FreeType's reading of its style.
UINT SelectionOf(const CRealisedFont& font) {
  const FontMetricTables& tables = font.Tables();
  if (tables.hasOs2) return tables.os2.fsSelection;
  return font.WithFace([](FT_Face face) {
    UINT selection = 0;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC) selection |= kItalicSelection;
    if (face->style_flags & FT_STYLE_FLAG_BOLD) selection |= kBoldSelection;
    // With neither bit found, a fixed value is returned, so the result is never zero.
    return selection == 0 ? 0x40u : selection;
  });
}

// Ascent and descent of the cell: the Windows metrics of OS/2, or hhea's
// when the face has none.
void CellExtent(const CRealisedFont& font, LONG& ascent, LONG& descent) {
  const FontMetricTables& tables = font.Tables();
  // Windows ascent and descent that are both zero fall back to hhea too. hhea's descender is
  // negative below the baseline, so it is negated to give a positive descent.
  if (tables.hasOs2 && tables.os2.usWinAscent + tables.os2.usWinDescent > 0) {
    ascent = font.Scale(tables.os2.usWinAscent);
    descent = font.Scale(tables.os2.usWinDescent);
  } else {
    ascent = font.Scale(tables.hhea.Ascender);
    descent = font.Scale(-tables.hhea.Descender);
  }
}

// Placed after the fixed part; its offset is stored in place of a pointer.
void AppendString(std::vector<BYTE>& block, char*& field, const std::u16string& text) {
  // The offset counts from the start of the block, fixed part included. The first string lands at
  // sizeof(OUTLINETEXTMETRICW), and a five-letter name moves the next offset on by (5 + 1) *
  // sizeof(WCHAR) bytes.
  field = reinterpret_cast<char*>(static_cast<std::uintptr_t>(block.size()));
  const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  const std::size_t at = block.size();
  block.resize(at + bytes);
  std::memcpy(block.data() + at, text.c_str(), bytes);
}

}  // namespace

void FillTextMetrics(const CFontObject& font, TEXTMETRICW& metrics) {
  const CRealisedFont& realised = *font.realised;
  const FontMetricTables& tables = realised.Tables();
  const TT_OS2& os2 = tables.os2;
  const TT_HoriHeader& hhea = tables.hhea;
  metrics = TEXTMETRICW{};

  CellExtent(realised, metrics.tmAscent, metrics.tmDescent);
  metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
  // Internal leading is the cell height beyond the em: an ascent of 15 and a descent of 4 at 16
  // pixels per em give a height of 19 and a leading of 3.
  metrics.tmInternalLeading = metrics.tmHeight - realised.PixelsPerEm();
  // External leading is how far hhea's line spacing exceeds the cell, clamped at zero. hhea 1900,
  // -500 and gap 200 against Windows metrics 1900 and 500 leave 200 units to scale.
  const long lineHeight = static_cast<long>(hhea.Ascender) - hhea.Descender + hhea.Line_Gap;
  const long cellUnits = tables.hasOs2 ? static_cast<long>(os2.usWinAscent) + os2.usWinDescent
                                       : static_cast<long>(hhea.Ascender) - hhea.Descender;
  metrics.tmExternalLeading = std::max<LONG>(0, realised.Scale(lineHeight - cellUnits));
  // Without OS/2, the average width is taken as half the widest advance.
  metrics.tmAveCharWidth = realised.Scale(tables.hasOs2 ? os2.xAvgCharWidth : hhea.advance_Width_Max / 2);
  metrics.tmMaxCharWidth = realised.Scale(hhea.advance_Width_Max);
  metrics.tmWeight = tables.hasOs2 && os2.usWeightClass != 0 ? os2.usWeightClass : FW_NORMAL;
  metrics.tmDigitizedAspectX = kPixelsPerInch;
  metrics.tmDigitizedAspectY = kPixelsPerInch;
  metrics.tmFirstChar = tables.hasOs2 ? os2.usFirstCharIndex : 0x20;
  metrics.tmLastChar = tables.hasOs2 ? os2.usLastCharIndex : 0xFFFF;
  metrics.tmDefaultChar = tables.hasOs2 && os2.version >= 2 ? os2.usDefaultChar : 0;
  metrics.tmBreakChar = tables.hasOs2 && os2.version >= 2 ? os2.usBreakChar : 0x20;
  metrics.tmItalic = (SelectionOf(realised) & kItalicSelection) ? 1 : 0;
  metrics.tmUnderlined = font.logFont.lfUnderline ? 1 : 0;
  metrics.tmStruckOut = font.logFont.lfStrikeOut ? 1 : 0;
  // A set TMPF_FIXED_PITCH means the font is not monospaced, so the bit is added only when post
  // says the pitch is not fixed.
  metrics.tmPitchAndFamily =
      static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (tables.post.isFixedPitch ? 0 : TMPF_FIXED_PITCH));
  metrics.tmCharSet = DEFAULT_CHARSET;
}

std::vector<BYTE> BuildOutlineTextMetrics(const CFontObject& font) {
  const CRealisedFont& realised = *font.realised;
  const FontMetricTables& tables = realised.Tables();
  const TT_OS2& os2 = tables.os2;

  OUTLINETEXTMETRICW metrics{};
  FillTextMetrics(font, metrics.otmTextMetrics);
  // For a face without OS/2, the zero-filled copy gives zero panose and typographic values below.
  std::memcpy(&metrics.otmPanoseNumber, os2.panose, sizeof(metrics.otmPanoseNumber));
  metrics.otmfsSelection = SelectionOf(realised);
  metrics.otmfsType = tables.hasOs2 ? os2.fsType : 0;
  metrics.otmsCharSlopeRise = tables.hhea.caret_Slope_Rise;
  metrics.otmsCharSlopeRun = tables.hhea.caret_Slope_Run;
  // post's italicAngle is 16.16 fixed-point degrees, and the result is in tenths of a degree:
  // -786432 is -12 degrees, giving -120.
  metrics.otmItalicAngle = static_cast<int>(std::lround(tables.post.italicAngle / 65536.0 * 10.0));
  metrics.otmEMSquare = realised.UnitsPerEm();
  metrics.otmAscent = realised.Scale(os2.sTypoAscender);
  metrics.otmDescent = realised.Scale(os2.sTypoDescender);
  metrics.otmLineGap = static_cast<UINT>(std::max<LONG>(0, realised.Scale(os2.sTypoLineGap)));
  metrics.otmsCapEmHeight = static_cast<UINT>(std::max<LONG>(0, realised.Scale(os2.version >= 2 ? os2.sCapHeight : 0)));
  metrics.otmsXHeight = static_cast<UINT>(std::max<LONG>(0, realised.Scale(os2.version >= 2 ? os2.sxHeight : 0)));
  metrics.otmrcFontBox = RECT{realised.Scale(tables.head.xMin), realised.Scale(tables.head.yMax),
                              realised.Scale(tables.head.xMax), realised.Scale(tables.head.yMin)};
  metrics.otmMacAscent = realised.Scale(tables.hhea.Ascender);
  metrics.otmMacDescent = realised.Scale(tables.hhea.Descender);
  metrics.otmMacLineGap = static_cast<UINT>(std::max<LONG>(0, realised.Scale(tables.hhea.Line_Gap)));
  metrics.otmusMinimumPPEM = tables.head.Lowest_Rec_PPEM;
  metrics.otmptSubscriptSize = POINT{realised.Scale(os2.ySubscriptXSize), realised.Scale(os2.ySubscriptYSize)};
  metrics.otmptSubscriptOffset = POINT{realised.Scale(os2.ySubscriptXOffset), realised.Scale(os2.ySubscriptYOffset)};
  metrics.otmptSuperscriptSize = POINT{realised.Scale(os2.ySuperscriptXSize), realised.Scale(os2.ySuperscriptYSize)};
  metrics.otmptSuperscriptOffset =
      POINT{realised.Scale(os2.ySuperscriptXOffset), realised.Scale(os2.ySuperscriptYOffset)};
  metrics.otmsStrikeoutSize = static_cast<UINT>(std::max<LONG>(0, realised.Scale(os2.yStrikeoutSize)));
  metrics.otmsStrikeoutPosition = realised.Scale(os2.yStrikeoutPosition);
  metrics.otmsUnderscoreSize = realised.Scale(tables.post.underlineThickness);
  metrics.otmsUnderscorePosition = realised.Scale(tables.post.underlinePosition);

  std::vector<BYTE> block(sizeof(OUTLINETEXTMETRICW));
  const FontFaceNames& names = realised.Names();
  AppendString(block, metrics.otmpFamilyName, names.family);
  AppendString(block, metrics.otmpFaceName, names.face);
  AppendString(block, metrics.otmpStyleName, names.style);
  AppendString(block, metrics.otmpFullName, names.full);
  // otmSize includes the strings. The structure is copied in only after the last string, so every
  // offset set by AppendString is in the copy.
  metrics.otmSize = static_cast<UINT>(block.size());
  std::memcpy(block.data(), &metrics, sizeof(metrics));
  return block;
}
