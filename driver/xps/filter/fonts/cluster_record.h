#pragma once
// ClusterRecord: one cluster of a glyph run, in the run's visual order. The
// records of a text cover it exactly: their character counts add up to its
// length in UTF-16 units, their glyph counts to its number of glyphs.

#include <cstdint>

struct ClusterRecord {
  std::uint32_t characterCount;  // at least 1
  std::uint32_t glyphCount;
};

static_assert(sizeof(ClusterRecord) == 8, "cluster records are handed out as eight-byte records");
