#pragma once
// Queries of the font selected into a display context: its raw sfnt data,
// its text metrics, the ABC widths of its glyphs, and the request a font
// object was made from.

#include "platform/gdi/gdi.h"

inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

// The font file could not be read where its directory said it could.
inline constexpr DWORD ERROR_READ_FAULT = 30;

// Copies sfnt data of the selected font into buffer and returns the number
// of bytes copied: at most length, fewer when the table ends first.
//   table: a table's four tag bytes in file order, read as a native DWORD
//     (so the bytes "cmap" in memory), offset within that table; or 0 for
//     the font file itself, offset within the file. For a member of a
//     TrueType collection, table 0 starts at the member's own offset table
//     (offset 0 reads the member's directory), and the table "ttcf" is the
//     collection file from its start. A single font has no "ttcf" table.
//   buffer null or length 0: nothing is copied and the result is the
//     number of bytes from offset to the end of the table (or file).
// GDI_ERROR with ERROR_INVALID_HANDLE for a context that does not exist or
// has no font selected, ERROR_NOT_FOUND for a table the font lacks,
// ERROR_INVALID_PARAMETER for an offset beyond the table's end, and
// ERROR_READ_FAULT when the file cannot be read.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buffer, DWORD length);

// The TEXTMETRICW of the selected font, the same as GetOutlineTextMetricsW
// reports in otmTextMetrics: ascent and descent from the font's Windows
// metrics, scaled to the realised size and rounded to pixels. FALSE with
// ERROR_INVALID_PARAMETER for a null structure, ERROR_INVALID_HANDLE for a
// context that does not exist or has no font selected.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// The ABC widths, in pixels at the realised size, of count glyphs of the
// selected font: the glyph indices in glyphs, or first, first + 1, ...
// when glyphs is null. A is the glyph's left side bearing, A + B its right
// ink edge and A + B + C its advance, each scaled from the font's own units
// (unhinted) and rounded, so a glyph reaching left of its origin has a
// negative A and one reaching past its advance a negative C. FALSE with
// ERROR_INVALID_HANDLE (no context or no font selected),
// ERROR_INVALID_PARAMETER (null widths, a glyph index beyond the font, or a
// glyph the font cannot load).
BOOL GetCharABCWidthsI(HDC dc, UINT first, UINT count, const WORD* glyphs, ABC* widths);

// For a font object: with a null buffer, the size of a LOGFONTW; otherwise
// copies at most size bytes of the LOGFONTW the font was created from and
// returns the number copied. 0 with ERROR_INVALID_HANDLE for an object that
// is not a live font, ERROR_INVALID_PARAMETER for a negative size.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
