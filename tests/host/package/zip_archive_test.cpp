// Reading ZIP files: items read back as an independent reader sees them, and
// damaged archives refused, when opened or when the item is read, with a
// message that names the fault.

#include "host/package/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <string>

#include "tests/host/support/refusal.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

// Item "a.xml" deflated, then "b.bin" stored: the first local header is at
// the start of the file and the first central header is the first "PK\1\2".
std::string MakeArchive(const CTempDir& dir) {
  // Two hundred similar lines deflate well, so a.xml's compressed size differs clearly from its
  // size; b.bin is stored, so its raw and decoded bytes are the same.
  std::string text;
  for (int line = 0; line < 200; ++line) text += "<Line Number=\"" + std::to_string(line) + "\"/>\n";
  WriteZip(dir.Path("in.zip"), {{"a.xml", text}, {"b.bin", "stored bytes", true}});
  return ReadFile(dir.Path("in.zip"));
}

// With raw true the reader yields the item's data as it sits in the file, still deflated; the loop
// ends when Read returns 0.
std::string ReadAll(const CZipArchive& archive, std::size_t index, bool raw) {
  std::unique_ptr<CZipItemReader> reader = archive.Open(index, raw);
  std::string content;
  BYTE buffer[97];  // small and odd, so that reads end inside the data
  for (std::size_t got; (got = reader->Read(buffer, sizeof(buffer))) > 0;) content.append(buffer, buffer + got);
  return content;
}

// Writes value in little-endian order, as ZIP headers do: Put(f, 14, 0x12345678, 4) puts the bytes
// 0x78, 0x56, 0x34, 0x12 at offsets 14 to 17.
void Put(std::string& file, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}
std::size_t CentralHeader(const std::string& file) { return file.find("PK\1\2"); }
// Searching backward finds the end record, which closes the file, rather than any earlier
// occurrence of its signature.
std::size_t EndRecord(const std::string& file) { return file.rfind("PK\5\6"); }
// The first item's data follows its 30-byte local header, its name and its extra field; for
// "a.xml" that is 35 plus the extra field's length, read from offsets 28 and 29. Only the low byte
// of the name length is read, which covers names shorter than 256 bytes.
std::size_t LocalData(const std::string& file) { return 30 + file[26] + (file[28] | file[29] << 8); }

// libzip serves as the independent reader: its name, method, sizes, checksum, time and content for
// each item must match CZipArchive's.
TEST(ZipArchive, ReadsItemsAsAnotherReaderDoes) {
  CTempDir dir;
  MakeArchive(dir);
  const std::vector<ZipEntry> expected = ReadZip(dir.Path("in.zip"));
  const CZipArchive archive(dir.Path("in.zip"), "job.zip");
  EXPECT_EQ(archive.Name(), "job.zip");
  ASSERT_EQ(archive.Items().size(), expected.size());

  int error = 0;
  zip_t* other = zip_open(dir.Path("in.zip").c_str(), ZIP_RDONLY, &error);
  ASSERT_TRUE(other);
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const ZipItemInfo& item = archive.Items()[index];
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(other, index, 0, &stat), 0);
    EXPECT_STREQ(archive.ItemName(index), expected[index].name.c_str());
    EXPECT_EQ(item.method, expected[index].stored ? kZipStored : kZipDeflated);
    EXPECT_EQ(item.size, stat.size);
    EXPECT_EQ(item.compressedSize, stat.comp_size);
    EXPECT_EQ(item.crc, stat.crc);
    EXPECT_EQ(item.modified, stat.mtime);
    EXPECT_EQ(ReadAll(archive, index, false), expected[index].content);

    // The raw bytes read by libzip with ZIP_FL_COMPRESSED must equal what Open gives with raw set.
    std::string stored(stat.comp_size, '\0');
    zip_file_t* file = zip_fopen_index(other, index, ZIP_FL_COMPRESSED);
    ASSERT_TRUE(file);
    EXPECT_EQ(zip_fread(file, stored.data(), stored.size()), static_cast<zip_int64_t>(stored.size()));
    zip_fclose(file);
    EXPECT_EQ(ReadAll(archive, index, true), stored);
  }
  zip_discard(other);
}

struct DamageCase {
  const char* name;
  std::function<void(std::string&)> damage;
  // When false, opening the archive must already refuse, and getting past construction is itself a
  // failure.
  bool whenRead;  // found when item 0 is read, not when the archive is opened
  const char* expected;
};

class DamagedArchive : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, IsRefusedNamingTheFault) {
  CTempDir dir;
  std::string file = MakeArchive(dir);
  GetParam().damage(file);
  WriteFile(dir.Path("in.zip"), file);
  const std::string message = RefusalOf([&] {
    const CZipArchive archive(dir.Path("in.zip"), "in.xps");
    if (GetParam().whenRead) {
      ReadAll(archive, 0, false);
    } else {
      ADD_FAILURE() << "opened";
    }
  });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// End record offsets: 4 is its disk number, 8 and 10 the item counts, 16 where the central
// directory starts. Central header offsets: 8 flags, 10 method, 16 checksum, 20 compressed size,
// 34 starting disk. Local header offsets: 8 method, 14 checksum, 30 the name.
INSTANTIATE_TEST_SUITE_P(
    Archives, DamagedArchive,
    ::testing::Values(
        DamageCase{"Empty", [](std::string& f) { f.clear(); }, false, "in.xps: not a ZIP package"},
        DamageCase{"EndRecordCutShort", [](std::string& f) { f.resize(f.size() - 1); }, false,
                   "in.xps: not a ZIP package"},
        DamageCase{"DirectoryBeyondTheEnd", [](std::string& f) { Put(f, EndRecord(f) + 16, f.size(), 4); }, false,
                   "in.xps: not a ZIP package"},
        DamageCase{"MoreItemsThanTheDirectoryHolds",
                   [](std::string& f) {
                     Put(f, EndRecord(f) + 8, 3, 2);
                     Put(f, EndRecord(f) + 10, 3, 2);
                   },
                   false, "in.xps: the ZIP structure is inconsistent"},
        DamageCase{"SeveralDisks", [](std::string& f) { Put(f, EndRecord(f) + 4, 1, 2); }, false,
                   "in.xps: the ZIP file spans several disks"},
        DamageCase{"ItemOnAnotherDisk", [](std::string& f) { Put(f, CentralHeader(f) + 34, 2, 2); }, false,
                   "in.xps: the ZIP file spans several disks"},
        DamageCase{"Encrypted", [](std::string& f) { Put(f, CentralHeader(f) + 8, 1, 2); }, false,
                   "in.xps: a.xml: the item is encrypted"},
        DamageCase{"MethodOtherThanStoredOrDeflated", [](std::string& f) { Put(f, CentralHeader(f) + 10, 12, 2); },
                   false, "in.xps: a.xml: compression method 12 is not allowed in a package (only stored and deflated)"},
        DamageCase{"DataRunningIntoTheDirectory",
                   [](std::string& f) { Put(f, CentralHeader(f) + 20, CentralHeader(f), 4); }, false,
                   "in.xps: the ZIP structure is inconsistent (a.xml: the item's data does not fit"},
        DamageCase{"NoLocalHeader", [](std::string& f) { f[0] = 'X'; }, true,
                   "in.xps: a.xml: the ZIP structure is inconsistent (no local header"},
        DamageCase{"LocalNameDiffers", [](std::string& f) { f[30] = 'z'; }, true,
                   "in.xps: a.xml: the ZIP structure is inconsistent (the local header does not match"},
        DamageCase{"LocalMethodDiffers", [](std::string& f) { Put(f, 8, 0, 2); }, true,
                   "in.xps: a.xml: the ZIP structure is inconsistent (the local header does not match"},
        DamageCase{"DeflatedDataCorrupt", [](std::string& f) { f[LocalData(f)] = '\xFF'; }, true,
                   "/a.xml: the stored data is corrupt"},
        DamageCase{"ChecksumOfOtherContent",
                   [](std::string& f) {
                     // The checksum is changed in both headers alike, so they still match each
                     // other and only the check of the content against the checksum can catch it.
                     Put(f, 14, 0x12345678, 4);
                     Put(f, CentralHeader(f) + 16, 0x12345678, 4);
                   },
                   true, "/a.xml: the stored data is corrupt (it does not match its checksum)"}),
    CaseName());

}  // namespace
