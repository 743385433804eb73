/*
 * Converts between sfnt file bytes and a Font: a version and a list of tagged tables, each holding
 * its own bytes. ParseFont checks the version, copies each table out by its directory offset and
 * length, and refuses duplicate tags. WriteFont zeroes head.checkSumAdjustment, lays the font out
 * with AppendFont and patches the adjustment into the finished file. WriteCollection writes a
 * 'ttcf' header with one offset per font and appends each member through AppendFont, whose table
 * offsets count from the start of the whole output. Every big-endian access goes through
 * RequireRange and throws CSfntError rather than touch bytes outside the buffer.
 */
#include "tests/fonts/sfnt_file.h"

#include <algorithm>
#include <string>

namespace sfnt {
namespace {

// Offset table: version, numTables, searchRange, entrySelector, rangeShift; a table record: tag,
// checksum, offset, length.
constexpr std::size_t kOffsetTableSize = 12;
constexpr std::size_t kTableRecordSize = 16;
constexpr std::size_t kCheckSumAdjustmentOffset = 8;

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
std::size_t Padded(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

bool IsFontVersion(std::uint32_t version) {
  return version == 0x00010000 || version == MakeTag('O', 'T', 'T', 'O') || version == MakeTag('t', 'r', 'u', 'e');
}

// The tag's four bytes, high byte first, for error messages.
std::string TagText(std::uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((tag >> shift) & 0xFF);
  return text;
}

// length is compared with the bytes left after at, not at + length, so huge values cannot wrap the
// sum.
void RequireRange(const Bytes& bytes, std::size_t at, std::size_t length) {
  if (at > bytes.size() || length > bytes.size() - at) {
    throw CSfntError("read of " + std::to_string(length) + " bytes at offset " + std::to_string(at) +
                     " runs past the end of the data (" + std::to_string(bytes.size()) + " bytes)");
  }
}

// A table's directory checksum; head's is taken with its checkSumAdjustment
// at 0, since the adjustment is only known once the file is complete.
std::uint32_t TableChecksum(const Table& table) {
  // The adjustment is one aligned word, so subtracting it equals summing with it at 0.
  std::uint32_t sum = Checksum(table.data.data(), table.data.size());
  if (table.tag == kHeadTag && table.data.size() >= kCheckSumAdjustmentOffset + 4) {
    sum -= ReadU32(table.data, kCheckSumAdjustmentOffset);
  }
  return sum;
}

// The font's tables in tag order, the order a table directory needs.
std::vector<const Table*> SortedTables(const Font& font) {
  std::vector<const Table*> tables;
  for (const Table& table : font.tables) tables.push_back(&table);
  // Numeric order of tags is byte order of their characters: 'OS/2' sorts before 'head'. After
  // sorting, duplicates are adjacent.
  std::sort(tables.begin(), tables.end(), [](const Table* a, const Table* b) { return a->tag < b->tag; });
  for (std::size_t i = 1; i < tables.size(); ++i) {
    if (tables[i]->tag == tables[i - 1]->tag) throw CSfntError("table '" + TagText(tables[i]->tag) + "' twice");
  }
  return tables;
}

// Appends the font to out: offset table, directory, then the tables, each
// padded to four bytes. Table offsets count from the start of out, as a
// collection's do.
void AppendFont(const Font& font, Bytes& out) {
  const std::vector<const Table*> tables = SortedTables(font);
  if (tables.empty()) throw CSfntError("a font needs at least one table");
  // The directory's search fields are 16-bit multiples of 16.
  if (tables.size() > 0x0FFF) throw CSfntError("too many tables");
  // This font's offset table starts at base, which is 0 for a lone font and later for a collection
  // member.
  const std::size_t base = out.size();
  const auto count = static_cast<std::uint16_t>(tables.size());
  // power is the largest power of two not above count and selector its log2: 11 tables give 8 and
  // 3, so searchRange 128 and rangeShift 176 − 128 = 48.
  std::uint16_t power = 1;
  std::uint16_t selector = 0;
  while (power * 2 <= count) power = static_cast<std::uint16_t>(power * 2), ++selector;

  // The directory is reserved zeroed and filled while the tables are appended after it.
  out.resize(base + kOffsetTableSize + kTableRecordSize * count);
  WriteU32(out, base, font.version);
  WriteU16(out, base + 4, count);
  WriteU16(out, base + 6, static_cast<std::uint16_t>(power * 16));
  WriteU16(out, base + 8, selector);
  WriteU16(out, base + 10, static_cast<std::uint16_t>(count * 16 - power * 16));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Table& table = *tables[i];
    // The end of out is four-aligned: the header is 12 + 16n bytes, each table is padded, and a
    // collection header is padded too.
    const std::size_t offset = out.size();
    if (offset > 0xFFFFFFFFu || table.data.size() > 0xFFFFFFFFu) throw CSfntError("font larger than 4 GiB");
    const std::size_t record = base + kOffsetTableSize + kTableRecordSize * i;
    WriteU32(out, record, table.tag);
    WriteU32(out, record + 4, TableChecksum(table));
    WriteU32(out, record + 8, static_cast<std::uint32_t>(offset));
    WriteU32(out, record + 12, static_cast<std::uint32_t>(table.data.size()));
    out.insert(out.end(), table.data.begin(), table.data.end());
    // Padding follows the last table too, so the output length is a multiple of four.
    out.resize(Padded(out.size()));
  }
}

}  // namespace

// First match wins; ParseFont refuses duplicate tags.
Table* Font::Find(std::uint32_t tag) {
  for (Table& table : tables) {
    if (table.tag == tag) return &table;
  }
  return nullptr;
}

const Table* Font::Find(std::uint32_t tag) const { return const_cast<Font*>(this)->Find(tag); }

std::uint16_t ReadU16(const Bytes& bytes, std::size_t at) {
  RequireRange(bytes, at, 2);
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

std::uint32_t ReadU32(const Bytes& bytes, std::size_t at) {
  RequireRange(bytes, at, 4);
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

void WriteU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  RequireRange(bytes, at, 2);
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void WriteU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  RequireRange(bytes, at, 4);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A short last word is zero-filled on the right: with length 5 the second word is data[4] << 24.
// The sum wraps modulo 2^32.
std::uint32_t Checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < length; at += 4) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = (word << 8) | (at + i < length ? data[at + i] : 0);
    sum += word;
  }
  return sum;
}

// Input table checksums are not verified, and any padding between tables is dropped, since each
// table is copied by its length.
Font ParseFont(const Bytes& file) {
  const std::uint32_t version = ReadU32(file, 0);
  if (version == kCollectionTag) throw CSfntError("a font collection, not a single font");
  if (!IsFontVersion(version)) throw CSfntError("not an sfnt font (unknown version " + TagText(version) + ")");
  const std::uint16_t count = ReadU16(file, 4);
  if (count == 0) throw CSfntError("a font without tables");
  Font font;
  font.version = version;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = kOffsetTableSize + kTableRecordSize * i;
    Table table;
    table.tag = ReadU32(file, record);
    const std::uint32_t offset = ReadU32(file, record + 8);
    const std::uint32_t length = ReadU32(file, record + 12);
    // Checked before assign, so both iterators stay inside file.
    RequireRange(file, offset, length);
    table.data.assign(file.begin() + offset, file.begin() + offset + length);
    font.tables.push_back(std::move(table));
  }
  SortedTables(font);  // refuses duplicated tags
  return font;
}

// Works on a copy so the caller's head bytes stay as they were; WriteU32 throws if head is shorter
// than 12 bytes.
Bytes WriteFont(const Font& font) {
  Font copy = font;
  Table* head = copy.Find(kHeadTag);
  if (!head) throw CSfntError("a font without a 'head' table");
  WriteU32(head->data, kCheckSumAdjustmentOffset, 0);
  Bytes out;
  AppendFont(copy, out);
  // The adjustment is computed over the whole file with the field at 0.
  const std::uint32_t adjustment = kChecksumMagic - Checksum(out.data(), out.size());
  // Tables were reordered by tag, so head is found through the directory. The file summed to S
  // with the field at 0; writing magic − S into that aligned word makes the whole file sum to
  // kChecksumMagic.
  const std::uint16_t count = ReadU16(out, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = kOffsetTableSize + kTableRecordSize * i;
    if (ReadU32(out, record) == kHeadTag) WriteU32(out, ReadU32(out, record + 8) + kCheckSumAdjustmentOffset, adjustment);
  }
  return out;
}

// Header: tag, version 1.0, font count, then one 32-bit offset per font, padded to four: 1 font
// needs 16 bytes, 3 fonts 24.
Bytes WriteCollection(const std::vector<Font>& fonts) {
  if (fonts.empty()) throw CSfntError("a collection needs at least one font");
  const std::size_t headerSize = kOffsetTableSize + 4 * fonts.size();
  Bytes out(Padded(headerSize));
  WriteU32(out, 0, kCollectionTag);
  WriteU32(out, 4, 0x00010000);
  WriteU32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    // Each member keeps the head.checkSumAdjustment of its standalone file.
    const Font member = ParseFont(WriteFont(fonts[i]));
    // The member starts at the current end of out, four-aligned because the header and every
    // earlier member are padded.
    WriteU32(out, kOffsetTableSize + 4 * i, static_cast<std::uint32_t>(out.size()));
    AppendFont(member, out);
  }
  return out;
}

}  // namespace sfnt
