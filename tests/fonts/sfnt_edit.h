#pragma once
// The edits that turn an installed font into a test font of its own: a new
// embedding licence and a new family name.

#include <cstdint>
#include <string>

#include "tests/fonts/sfnt_file.h"

namespace sfnt {

// Sets the OS/2 fsType (the embedding licence bits).
void SetEmbeddingFlags(Font& font, std::uint16_t fsType);

// Renames the font's family to family (printable ASCII): every family,
// full, unique, PostScript and typographic name record is replaced by
// Windows Unicode English records derived from family and the font's
// subfamily, so that nothing of the old family name is left for a font
// library to read.
void RenameFamily(Font& font, const std::string& family);

}  // namespace sfnt
