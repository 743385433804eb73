#pragma once
// Uniscribe: itemising, laying out, shaping and placing text, over HarfBuzz
// (shaping and the script of each character) and FriBidi (bidirectional
// levels), with the fonts of the GDI layer (platform/gdi/gdi.h).
//
// Glyph runs keep the platform's form: a run's glyphs come out in visual
// order (right to left runs reversed), with one cluster-map entry per UTF-16
// unit giving the index, within the run's glyphs, of the first glyph of the
// unit's cluster, so that the entries increase along the glyph order.
// Glyph 0 of the font is its default glyph, the glyph of characters it lacks.
//
// Script numbers (SCRIPT_ANALYSIS::eScript) index the table that
// ScriptGetProperties hands out; SCRIPT_UNDEFINED shapes nothing and maps
// each character through the font's character map alone.

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"

// The font data a run is shaped with, made for the context's selected font
// by the first call that needs it and kept until ScriptFreeCache; a cache
// that holds data is used without looking at the context again.
using SCRIPT_CACHE = void*;

inline constexpr WORD SCRIPT_UNDEFINED = 0;
inline constexpr WORD LANG_USER_DEFAULT = 0x0400;

// Only the default language is carried; it does not change the result.
struct SCRIPT_CONTROL {
  DWORD uDefaultLanguage : 16;
  DWORD fReserved : 16;
};

// uBidiLevel is the paragraph's embedding level for ScriptItemize (even
// for left to right, odd for right to left) and an item's resolved level in
// the items it returns.
struct SCRIPT_STATE {
  WORD uBidiLevel : 5;
  WORD fReserved : 11;
};

struct SCRIPT_ANALYSIS {
  WORD eScript : 10;
  WORD fRTL : 1;        // the item's level is odd
  WORD fLayoutRTL : 1;  // the same, for layout
  WORD fReserved : 4;
  SCRIPT_STATE s;
};

struct SCRIPT_ITEM {
  int iCharPos;  // the item's first UTF-16 unit
  SCRIPT_ANALYSIS a;
};

// The properties of a script that shaping relies on: fComplex for scripts
// whose characters change shape, order or combine in context (the scripts
// other than Latin, Greek, Cyrillic, Armenian, Georgian, the East Asian
// ideographic and syllabic scripts, and a few more alphabets without
// contextual forms).
struct SCRIPT_PROPERTIES {
  DWORD fComplex : 1;
  DWORD fReserved : 31;
};

struct SCRIPT_VISATTR {
  WORD fClusterStart : 1;  // the first glyph of its cluster, in glyph order
  WORD fDiacritic : 1;     // a mark glyph (GDEF class 3)
  WORD fZeroWidth : 1;     // no advance
  WORD fReserved : 13;
};

// A glyph's offset from its pen position, in pixels; dv upward.
struct GOFFSET {
  LONG du;
  LONG dv;
};

struct SCRIPT_FONTPROPERTIES {
  int cBytes;  // must be sizeof(SCRIPT_FONTPROPERTIES), 16
  WORD wgBlank;    // the glyph of U+0020
  WORD wgDefault;  // the glyph of characters the font lacks: 0
  WORD wgInvalid;  // the glyph of invalid sequences: 0
  WORD wgKashida;  // the glyph of U+0640, 0xFFFF when the font has none
  int iKashidaWidth;
};

// Splits text into items of one script and one bidirectional level, with
// Unicode's bidirectional algorithm at the paragraph level psState gives
// (left to right when psState is null). Characters common to scripts
// (spaces, digits, punctuation) and combining marks take the script of the
// character before them when it has their level, otherwise of the one after
// them (at the end of the text, the one before).
// pItems receives the items and a terminating item whose iCharPos is
// cInChars; it must hold cMaxItems + 1 items. *pcItems receives the item
// count, without the terminator. E_INVALIDARG for null text or items, a
// length below 1 or cMaxItems below 2, or embeddings nested deeper than
// level 31; E_OUTOFMEMORY when the text has more than cMaxItems items
// (nothing is written); HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) when
// memory runs out.
HRESULT ScriptItemize(const WCHAR* pwcInChars, int cInChars, int cMaxItems, const SCRIPT_CONTROL* psControl,
                      const SCRIPT_STATE* psState, SCRIPT_ITEM* pItems, int* pcItems);

// The script table: *ppSp receives an array of *piNumScripts pointers,
// indexed by script number, valid for the life of the process. Either
// output may be null.
HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** ppSp, int* piNumScripts);

// The visual order of runs with the given levels (rule L2 of the
// bidirectional algorithm): piVisualToLogical[v] is the run shown at visual
// position v, piLogicalToVisual[l] the position of run l; either may be
// null. E_INVALIDARG for fewer than one run or null levels.
HRESULT ScriptLayout(int cRuns, const BYTE* pbLevel, int* piVisualToLogical, int* piLogicalToVisual);

// Shapes one item's text with the cache's font (the font selected into hdc
// when the cache is empty): glyph indices in visual order, the cluster map
// (cChars entries) and visual attributes. USP_E_SCRIPT_NOT_IN_FONT when the
// item's script is complex and the text has characters of that script of
// which the font maps none; E_OUTOFMEMORY when the glyphs need more than
// cMaxGlyphs entries; E_PENDING for an empty cache and a null hdc; E_HANDLE
// when hdc is not a context with a font; E_POINTER for a null pointer;
// E_INVALIDARG for a length below 1, an unknown script number or a run of
// more than 65535 glyphs; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the
// font file cannot be read; HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) when
// memory runs out.
HRESULT ScriptShape(HDC hdc, SCRIPT_CACHE* psc, const WCHAR* pwcChars, int cChars, int cMaxGlyphs,
                    const SCRIPT_ANALYSIS* psa, WORD* pwOutGlyphs, WORD* pwLogClust, SCRIPT_VISATTR* psva,
                    int* pcGlyphs);

// Advances and offsets of glyphs, in pixels: those the last ScriptShape
// through this cache computed (kerning and mark positioning included) when
// the glyphs are the ones it returned, otherwise each glyph's own advance
// (none for zero-width glyphs) and no offset. pABC, which may be null,
// receives the run's widths: A the first glyph's left bearing, C the last
// glyph's right bearing, B the rest of the total advance. Errors as for
// ScriptShape.
HRESULT ScriptPlace(HDC hdc, SCRIPT_CACHE* psc, const WORD* pwGlyphs, int cGlyphs, const SCRIPT_VISATTR* psva,
                    const SCRIPT_ANALYSIS* psa, int* piAdvance, GOFFSET* pGoffset, ABC* pABC);

// Glyphs of the cache's font with a special use. E_INVALIDARG when cBytes
// is not 16; other errors as for ScriptShape.
HRESULT ScriptGetFontProperties(HDC hdc, SCRIPT_CACHE* psc, SCRIPT_FONTPROPERTIES* sfp);

// Frees the cache's data and empties it; an empty cache is left as it is.
// E_INVALIDARG for a null pointer.
HRESULT ScriptFreeCache(SCRIPT_CACHE* psc);
