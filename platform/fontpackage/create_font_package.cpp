// CreateFontPackage over HarfBuzz's subsetter.
//
// Stages: check the request, open the source face, plan the glyph set, run
// the subsetter, hand the bytes over in the caller's memory.

#include <hb-subset.h>
#include <hb.h>

#include <cstring>
#include <memory>

#include "platform/fontpackage/fontpackage.h"
#include "platform/uniscribe/harfbuzz_handles.h"

namespace {

// Who frees what: each wrapper owns one HarfBuzz reference and drops it.
using InputPtr = OwnedHandle<hb_subset_input_t, hb_subset_input_destroy>;

// Glyph runs name their glyphs by index and are never shaped again by the
// reader of the document, so layout tables only cost space; dropping them
// also keeps their substitution closure from pulling in glyphs nobody draws.
constexpr hb_tag_t kDroppedLayoutTables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
};

ULONG CheckRequest(const BYTE* source, ULONG sourceSize, BYTE** package, ULONG* packageSize,
                   ULONG* bytesWritten, const USHORT* keepList, USHORT keepCount,
                   CFP_ALLOCPROC allocate, CFP_REALLOCPROC reallocate, CFP_FREEPROC freeBlock,
                   void* reserved) {
  if (!source || sourceSize == 0 || !package || !packageSize || !bytesWritten) {
    return FONTPACKAGE_E_INVALID_ARGUMENT;
  }
  if ((!keepList && keepCount > 0) || !allocate || !reallocate || !freeBlock || reserved) {
    return FONTPACKAGE_E_INVALID_ARGUMENT;
  }
  return FONTPACKAGE_OK;
}

ULONG CheckForm(USHORT flags, USHORT collectionIndex, USHORT format) {
  // Character keep lists, compression, collections and delta packages are
  // not offered: the filter always asks for a glyph-list subset of a
  // standalone font.
  if (flags != (TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST)) return FONTPACKAGE_E_UNSUPPORTED;
  if (collectionIndex != 0 || format != TTFCFP_SUBSET) return FONTPACKAGE_E_UNSUPPORTED;
  return FONTPACKAGE_OK;
}

// The input to the subsetter: the glyphs asked for, glyph indices retained,
// the missing-glyph outline kept so that absent characters still show.
ULONG PlanSubset(const USHORT* keepList, USHORT keepCount, unsigned glyphCount, InputPtr& input) {
  input.reset(hb_subset_input_create_or_fail());
  if (!input) return FONTPACKAGE_E_OUT_OF_MEMORY;
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  hb_set_add(glyphs, 0);
  for (USHORT i = 0; i < keepCount; ++i) {
    if (keepList[i] >= glyphCount) return FONTPACKAGE_E_GLYPH_RANGE;
    hb_set_add(glyphs, keepList[i]);
  }
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : kDroppedLayoutTables) hb_set_add(dropped, tag);
  hb_subset_input_set_flags(input.get(),
                            HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  if (!hb_set_allocation_successful(glyphs) || !hb_set_allocation_successful(dropped)) {
    return FONTPACKAGE_E_OUT_OF_MEMORY;
  }
  return FONTPACKAGE_OK;
}

// Copies the result into the caller's block, making or growing it first.
ULONG DeliverPackage(const char* data, unsigned length, BYTE** package, ULONG* packageSize,
                     ULONG* bytesWritten, CFP_ALLOCPROC allocate, CFP_REALLOCPROC reallocate) {
  if (!*package || *packageSize < length) {
    void* block = *package ? reallocate(*package, length) : allocate(length);
    if (!block) return FONTPACKAGE_E_OUT_OF_MEMORY;
    *package = static_cast<BYTE*>(block);
    *packageSize = length;
  }
  std::memcpy(*package, data, length);
  *bytesWritten = length;
  return FONTPACKAGE_OK;
}

}  // namespace

ULONG CreateFontPackage(const BYTE* source, ULONG sourceSize, BYTE** package, ULONG* packageSize,
                        ULONG* bytesWritten, USHORT flags, USHORT collectionIndex, USHORT format,
                        USHORT /*language*/, USHORT /*platform*/, USHORT /*encoding*/,
                        const USHORT* keepList, USHORT keepCount, CFP_ALLOCPROC allocate,
                        CFP_REALLOCPROC reallocate, CFP_FREEPROC freeBlock, void* reserved) {
  ULONG result = CheckRequest(source, sourceSize, package, packageSize, bytesWritten, keepList,
                              keepCount, allocate, reallocate, freeBlock, reserved);
  if (result != FONTPACKAGE_OK) return result;
  *bytesWritten = 0;
  result = CheckForm(flags, collectionIndex, format);
  if (result != FONTPACKAGE_OK) return result;

  // The blob borrows the caller's bytes for the length of this call only.
  HbBlobPtr blob(hb_blob_create_or_fail(reinterpret_cast<const char*>(source), sourceSize,
                                      HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (!blob) return FONTPACKAGE_E_OUT_OF_MEMORY;
  HbFacePtr face(hb_face_create(blob.get(), 0));
  const unsigned glyphCount = hb_face_get_glyph_count(face.get());
  if (glyphCount == 0) return FONTPACKAGE_E_BAD_FONT;

  InputPtr input;
  result = PlanSubset(keepList, keepCount, glyphCount, input);
  if (result != FONTPACKAGE_OK) return result;

  HbFacePtr subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) return FONTPACKAGE_E_SUBSET_FAILED;
  HbBlobPtr bytes(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(bytes.get(), &length);
  if (!data || length == 0) return FONTPACKAGE_E_SUBSET_FAILED;
  return DeliverPackage(data, length, package, packageSize, bytesWritten, allocate, reallocate);
}
