#pragma once
// CreateFontPackage: cuts a TrueType/OpenType font down to the glyphs a
// document uses, keeping every glyph index of the full font valid, so that
// glyph runs written against the full font address the same outlines in the
// package. Built on HarfBuzz's subsetter.
//
// Only the form the filter asks for is offered: a subset (not a delta or a
// merge) of a standalone font, driven by a list of glyph indices. Anything
// else is refused with FONTPACKAGE_E_UNSUPPORTED rather than half-done.

#include "platform/com/types.h"

// usFlags bits.
inline constexpr USHORT TTFCFP_FLAGS_SUBSET = 0x0001;     // make a subset
inline constexpr USHORT TTFCFP_FLAGS_GLYPHLIST = 0x0008;  // the keep list holds glyph indices

// usSubsetFormat: a subset whose glyph indices are those of the full font.
inline constexpr USHORT TTFCFP_SUBSET = 0;

// usSubsetPlatform / usSubsetEncoding when the keep list is not made of
// characters.
inline constexpr USHORT TTFCFP_DONT_CARE = 0xFFFF;

// Results. 0 is success; the rest tell why no package was made.
inline constexpr ULONG FONTPACKAGE_OK = 0;
inline constexpr ULONG FONTPACKAGE_E_INVALID_ARGUMENT = 1;  // null pointer, empty source
inline constexpr ULONG FONTPACKAGE_E_UNSUPPORTED = 2;       // flags, format or index not offered
inline constexpr ULONG FONTPACKAGE_E_BAD_FONT = 3;          // source is not a font with glyphs
inline constexpr ULONG FONTPACKAGE_E_GLYPH_RANGE = 4;       // keep-list glyph beyond the font
inline constexpr ULONG FONTPACKAGE_E_SUBSET_FAILED = 5;     // the subsetter gave up
inline constexpr ULONG FONTPACKAGE_E_OUT_OF_MEMORY = 6;     // the allocation functions failed

using CFP_ALLOCPROC = void* (*)(SIZE_T size);
using CFP_REALLOCPROC = void* (*)(void* block, SIZE_T size);
using CFP_FREEPROC = void (*)(void* block);

// source, sourceSize: the font file (read only, not kept).
// package, packageSize: in/out. A null *package gets a new block from
// allocate; a block of *packageSize bytes too small for the result is grown
// with reallocate. *packageSize is then the block's size and *bytesWritten
// the font's length within it. The caller frees the block with the free
// function that matches allocate. On failure *package and *packageSize are
// as the caller left them (a grown block is still the caller's to free) and
// *bytesWritten is 0.
// flags: TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST; collectionIndex: 0;
// format: TTFCFP_SUBSET. language, platform and encoding only matter for
// character keep lists and are ignored.
// keepList, keepCount: glyph indices to keep (duplicates allowed; glyph 0 is
// always kept, and so are the components of composite glyphs). Every index
// must lie within the font.
// freeBlock is accepted for symmetry with allocate; the result is never
// freed here. reserved must be null.
ULONG CreateFontPackage(const BYTE* source, ULONG sourceSize, BYTE** package, ULONG* packageSize,
                        ULONG* bytesWritten, USHORT flags, USHORT collectionIndex, USHORT format,
                        USHORT language, USHORT platform, USHORT encoding, const USHORT* keepList,
                        USHORT keepCount, CFP_ALLOCPROC allocate, CFP_REALLOCPROC reallocate,
                        CFP_FREEPROC freeBlock, void* reserved);
