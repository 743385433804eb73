/*
 * Edits a parsed font's table bytes in place. RenameFamily reads a format 0 'name' table into
 * records, drops every record whose ID carries the family, adds four Windows English records built
 * from the new family and the font's subfamily, and writes the table back. SetEmbeddingFlags
 * overwrites one word of the 'OS/2' table. Only table contents change, so directory checksums and
 * head.checkSumAdjustment are left for WriteFont to compute. Records hold their text copied out of
 * the string storage, so records can be erased and added without tracking storage offsets.
 */
#include "tests/fonts/sfnt_edit.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace sfnt {
namespace {

// fsType is the 16-bit word at byte 8 of 'OS/2'; a name table header is three 16-bit fields and
// each record six.
constexpr std::size_t kFsTypeOffset = 8;
constexpr std::size_t kNameHeaderSize = 6;
constexpr std::size_t kNameRecordSize = 12;

// New records are always Windows, Unicode BMP, US English; Macintosh records are only read, as a
// fallback for the subfamily.
constexpr std::uint16_t kWindowsPlatform = 3;
constexpr std::uint16_t kUnicodeBmpEncoding = 1;
constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
constexpr std::uint16_t kMacintoshPlatform = 1;

enum NameId : std::uint16_t {
  kFamily = 1,
  kSubfamily = 2,
  kUniqueId = 3,
  kFullName = 4,
  kPostScriptName = 6,
  kTypographicFamily = 16,
  kTypographicSubfamily = 17,
  kCompatibleFull = 18,
  kWwsFamily = 21,
  kWwsSubfamily = 22,
};

struct NameRecord {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::uint16_t language = 0;
  std::uint16_t id = 0;
  Bytes text;  // as stored: UTF-16BE for Windows records

  // WriteNames sorts by this tuple: platform, then encoding, then language, then name ID.
  auto Key() const { return std::tie(platform, encoding, language, id); }
};

// The name records that carry the family in some form.
bool NamesFamily(std::uint16_t id) {
  // The subfamily (2) is not listed, so it survives the rename and RenameFamily can read it to
  // build the full and PostScript names.
  switch (id) {
    case kFamily:
    case kUniqueId:
    case kFullName:
    case kPostScriptName:
    case kTypographicFamily:
    case kTypographicSubfamily:
    case kCompatibleFull:
    case kWwsFamily:
    case kWwsSubfamily:
      return true;
    default:
      return false;
  }
}

// Only format 0 is read; ReadU16 throws if the header or a record runs past the table. A string's
// offset counts from the storage field: storage 66 and record offset 10 put it at byte 66 + 10 =
// 76.
std::vector<NameRecord> ReadNames(const Bytes& table) {
  if (ReadU16(table, 0) != 0) throw CSfntError("name table format " + std::to_string(ReadU16(table, 0)) + " is not supported");
  const std::uint16_t count = ReadU16(table, 2);
  const std::uint16_t storage = ReadU16(table, 4);
  std::vector<NameRecord> records;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kNameHeaderSize + kNameRecordSize * i;
    NameRecord record{ReadU16(table, at), ReadU16(table, at + 2), ReadU16(table, at + 4), ReadU16(table, at + 6), {}};
    const std::size_t length = ReadU16(table, at + 8);
    const std::size_t offset = std::size_t{storage} + ReadU16(table, at + 10);
    if (offset + length > table.size()) throw CSfntError("a name record runs past the end of the name table");
    record.text.assign(table.begin() + static_cast<std::ptrdiff_t>(offset),
                       table.begin() + static_cast<std::ptrdiff_t>(offset + length));
    records.push_back(std::move(record));
  }
  return records;
}

// Records come by value so they can be sorted. The directory is sized first, then each string is
// appended after it; a string's offset is the bytes appended so far. With 4 records, storage is 6
// + 12 × 4 = 54, the first string sits at offset 0 and the second at the length of the first.
Bytes WriteNames(std::vector<NameRecord> records) {
  std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) { return a.Key() < b.Key(); });
  const std::size_t storage = kNameHeaderSize + kNameRecordSize * records.size();
  // The storage offset is 16 bits, so at most 5460 records fit: 6 + 12 × 5460 = 65526, while 5461
  // gives 65538.
  if (records.size() > 0xFFFF || storage > 0xFFFF) throw CSfntError("too many name records");
  Bytes table(storage);
  WriteU16(table, 0, 0);
  WriteU16(table, 2, static_cast<std::uint16_t>(records.size()));
  WriteU16(table, 4, static_cast<std::uint16_t>(storage));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const NameRecord& record = records[i];
    const std::size_t offset = table.size() - storage;
    // The check is made before a string is appended, so a string may start just under 64 KiB and
    // extend past it.
    if (offset > 0xFFFF || record.text.size() > 0xFFFF) throw CSfntError("name strings larger than 64 KiB");
    const std::size_t at = kNameHeaderSize + kNameRecordSize * i;
    WriteU16(table, at, record.platform);
    WriteU16(table, at + 2, record.encoding);
    WriteU16(table, at + 4, record.language);
    WriteU16(table, at + 6, record.id);
    WriteU16(table, at + 8, static_cast<std::uint16_t>(record.text.size()));
    WriteU16(table, at + 10, static_cast<std::uint16_t>(offset));
    table.insert(table.end(), record.text.begin(), record.text.end());
  }
  return table;
}

// Each character becomes a zero byte then itself, its UTF-16BE code unit when it is ASCII: "A"
// gives 00 41.
Bytes Utf16BigEndian(const std::string& ascii) {
  Bytes text;
  for (char c : ascii) {
    text.push_back(0);
    text.push_back(static_cast<std::uint8_t>(c));
  }
  return text;
}

// The subfamily as ASCII: the Windows English record, else the Macintosh
// Roman one, else "Regular".
std::string Subfamily(const std::vector<NameRecord>& records) {
  // The Windows text is UTF-16BE, and only the low byte of each pair is kept: 00 42 00 6F 00 6C 00
  // 64 gives "Bold".
  for (const NameRecord& record : records) {
    if (record.id == kSubfamily && record.platform == kWindowsPlatform && record.language == kEnglishUnitedStates) {
      std::string text;
      for (std::size_t i = 1; i < record.text.size(); i += 2) text += static_cast<char>(record.text[i]);
      return text;
    }
  }
  for (const NameRecord& record : records) {
    // Macintosh text is taken byte for byte.
    if (record.id == kSubfamily && record.platform == kMacintoshPlatform) {
      return std::string(record.text.begin(), record.text.end());
    }
  }
  return "Regular";
}

// PostScript names are printable ASCII without spaces or the delimiters of
// the PostScript language.
std::string PostScriptPart(const std::string& text) {
  // Keeps characters strictly between space and DEL, minus the delimiters: "Sans Bold" gives
  // "SansBold".
  std::string part;
  for (char c : text) {
    if (c > ' ' && c < 0x7F && std::string_view("[](){}<>/%").find(c) == std::string_view::npos) part += c;
  }
  return part;
}

// char may be signed, so bytes 0x80 and above are negative and fail the first test; a space is
// allowed.
void RequirePrintableAscii(const std::string& family) {
  if (family.empty()) throw CSfntError("an empty family name");
  for (char c : family) {
    if (c < ' ' || c >= 0x7F) throw CSfntError("the family name \"" + family + "\" is not printable ASCII");
  }
}

}  // namespace

// WriteU16 throws if the table is shorter than 10 bytes.
void SetEmbeddingFlags(Font& font, std::uint16_t fsType) {
  Table* os2 = font.Find(kOs2Tag);
  if (!os2) throw CSfntError("a font without an 'OS/2' table has no embedding flags");
  WriteU16(os2->data, kFsTypeOffset, fsType);
}

void RenameFamily(Font& font, const std::string& family) {
  RequirePrintableAscii(family);
  Table* name = font.Find(kNameTag);
  if (!name) throw CSfntError("a font without a 'name' table");
  std::vector<NameRecord> records = ReadNames(name->data);
  const std::string subfamily = Subfamily(records);
  // A Regular or Book face gets the family alone as full name; family "XPSWM No Subset" with
  // subfamily "Bold" gives "XPSWM No Subset Bold".
  const bool regular = subfamily == "Regular" || subfamily == "Book";
  const std::string full = regular ? family : family + " " + subfamily;

  // Records of every platform and language go, not only the Windows English ones the rename adds
  // back.
  std::erase_if(records, [](const NameRecord& record) { return NamesFamily(record.id); });
  const auto add = [&records](std::uint16_t id, const std::string& text) {
    records.push_back(
        NameRecord{kWindowsPlatform, kUnicodeBmpEncoding, kEnglishUnitedStates, id, Utf16BigEndian(text)});
  };
  add(kFamily, family);
  add(kUniqueId, "XPSWM test font: " + full);
  add(kFullName, full);
  // "XPSWM Restricted" with subfamily "Book" gives "XPSWMRestricted-Book", cut to 63 characters.
  add(kPostScriptName, (PostScriptPart(family) + "-" + PostScriptPart(subfamily)).substr(0, 63));
  // The new records were appended unsorted; WriteNames puts them in key order.
  name->data = WriteNames(std::move(records));
}

}  // namespace sfnt
