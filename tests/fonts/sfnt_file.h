#pragma once
// Reading and writing sfnt font files (TrueType and OpenType) and TrueType
// collections, for the tool that derives the test fonts from installed ones.
// Malformed input throws CSfntError with a message that says what is wrong.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sfnt {

using Bytes = std::vector<std::uint8_t>;

class CSfntError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::uint32_t MakeTag(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

inline constexpr std::uint32_t kHeadTag = MakeTag('h', 'e', 'a', 'd');
inline constexpr std::uint32_t kNameTag = MakeTag('n', 'a', 'm', 'e');
inline constexpr std::uint32_t kOs2Tag = MakeTag('O', 'S', '/', '2');
inline constexpr std::uint32_t kCollectionTag = MakeTag('t', 't', 'c', 'f');

// The value every font file's checksum comes to once head.checkSumAdjustment
// is set.
inline constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;

struct Table {
  std::uint32_t tag = 0;
  Bytes data;
};

struct Font {
  std::uint32_t version = 0;  // sfnt version: 0x00010000, 'OTTO' or 'true'
  std::vector<Table> tables;

  Table* Find(std::uint32_t tag);
  const Table* Find(std::uint32_t tag) const;
};

// Big-endian access, bounds-checked.
std::uint16_t ReadU16(const Bytes& bytes, std::size_t at);
std::uint32_t ReadU32(const Bytes& bytes, std::size_t at);
void WriteU16(Bytes& bytes, std::size_t at, std::uint16_t value);
void WriteU32(Bytes& bytes, std::size_t at, std::uint32_t value);

// The sum of the big-endian 32-bit words of data, zero-padded to a multiple
// of four bytes.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t length);

// A single font file; a collection is refused.
Font ParseFont(const Bytes& file);

// The font as a file: tables in tag order, each starting on a four-byte
// boundary, table checksums and head.checkSumAdjustment computed.
Bytes WriteFont(const Font& font);

// A version 1.0 collection of the fonts, each member laid out as WriteFont
// lays out a font, with its own copy of every table.
Bytes WriteCollection(const std::vector<Font>& fonts);

}  // namespace sfnt
