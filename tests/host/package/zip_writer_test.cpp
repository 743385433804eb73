// The streaming ZIP writer, checked by two independent readers: libzip and
// Python's zipfile module.

#include "tests/support/case_name.h"
#include "host/package/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "host/package/host_error.h"
#include "host/package/zip_archive.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"

namespace {

// One item as written and as expected back: its content must return byte for byte, and its
// compression also sets whether readers must see the item stored.
struct WrittenItem {
  std::string name;
  std::string content;
  ZipCompression compression;
};

// Returns size pseudo-random bytes that deflate can barely shrink; each char keeps the low byte of
// one mt19937 draw, and a fixed seed yields the same bytes on every run, so a failing case
// reproduces.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Adds the items in order to a fresh, truncated file, each with the same modification time, and
// calls Finish once after the last; the readers below then expect the items in this order.
void Write(const std::string& path, const std::vector<WrittenItem>& items, ZipFormatLimits limits) {
  COutputFile file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), path);
  CZipWriter writer(file, limits);
  for (const WrittenItem& item : items) {
    CMemorySource source(std::make_shared<const std::vector<BYTE>>(item.content.begin(), item.content.end()));
    writer.AddItem(item.name, source, item.compression, 1700000000);
  }
  writer.Finish();
}

// Python's zipfile checks every CRC and reports Zip64 use.
void ExpectPythonReads(const std::string& path, std::size_t items) {
  // testzip returns None when every member reads back with a matching CRC, and otherwise the first
  // bad name, so a sound archive prints the item count followed by None.
  const ProcessResult checked = RunProcess(
      {"python3", "-c",
       "import sys, zipfile\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "bad = z.testzip()\n"
       "print(len(z.infolist()), bad)\n",
       path});
  EXPECT_EQ(checked.exitStatus, 0) << checked.err;
  EXPECT_EQ(checked.out, std::to_string(items) + " None\n");
}

struct LimitsCase {
  const char* name;
  ZipFormatLimits limits;
};

class ZipWriterLimits : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(ZipWriterLimits, WritesItemsEveryReaderReadsBack) {
  CTempDir dir;
  const std::string path = dir.Path("items.zip");
  // The items cover every compression level, an empty item and a name with non-ASCII bytes;
  // several exceed the 4096 of Zip64Sizes, for example the 70000-byte stored one and the
  // 201000-byte maximum one, and the six items exceed the count of three in Zip64Count.
  const std::vector<WrittenItem> items = {
      {"text/deflated.xml", std::string(5000, 'x') + "<end/>", ZipCompression::kNormal},
      {"noise/stored.bin", Noise(70000, 1), ZipCompression::kStored},
      {"noise/maximum.bin", Noise(1000, 2) + std::string(200000, 'a'), ZipCompression::kMaximum},
      {"fast.txt", std::string(100, 'q'), ZipCompression::kFast},
      {"empty", "", ZipCompression::kNormal},
      {"caf\xC3\xA9.txt", "utf-8 name", ZipCompression::kNormal},
  };
  Write(path, items, GetParam().limits);
  const std::vector<ZipEntry> read = ReadZip(path);
  ASSERT_EQ(read.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(read[i].name, items[i].name);
    EXPECT_EQ(read[i].content, items[i].content) << items[i].name;
    // Only kStored items may come back stored; any other level, even on the empty item, must be
    // recorded as compressed.
    EXPECT_EQ(read[i].stored, items[i].compression == ZipCompression::kStored) << items[i].name;
  }
  ExpectPythonReads(path, items.size());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ZipWriterLimits,
    ::testing::Values(LimitsCase{"Classic", {}},
                      // Sizes and offsets past the limit: Zip64 extra fields and end records.
                      LimitsCase{"Zip64Sizes", {4096, 0xFFFF}},
                      // More items than the classic count holds: Zip64 end records only.
                      LimitsCase{"Zip64Count", {0xFFFFFFFF, 3}}),
    CaseName());

// in.zip holds a.bin compressed and b.bin stored. Each item is copied with its own method, CRC,
// sizes and time, and the callback pulls bytes from raw on demand, so the copy must keep the
// input's compressed size and method.
TEST(ZipWriter, CopiesStoredItemsWithoutRecompressing) {
  CTempDir dir;
  const std::string content = Noise(3000, 3) + std::string(30000, 'z');
  WriteZip(dir.Path("in.zip"), {{"a.bin", content}, {"b.bin", content, true}});
  CZipArchive in(dir.Path("in.zip"));
  const std::string out = dir.Path("out.zip");
  {
    COutputFile file(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), out);
    CZipWriter writer(file, {4096, 0xFFFF});
    for (std::size_t i = 0; i < in.Items().size(); ++i) {
      const ZipItemInfo& item = in.Items()[i];
      std::unique_ptr<CZipItemReader> raw = in.Open(i, true);
      writer.AddStoredItem(in.ItemName(i), {item.method, item.crc, item.compressedSize, item.size, item.modified},
                           [&](BYTE* buffer, std::size_t size) { return raw->Read(buffer, size); });
    }
    writer.Finish();
  }
  CZipArchive copy(out);
  ASSERT_EQ(copy.Items().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(copy.Items()[i].compressedSize, in.Items()[i].compressedSize);
    EXPECT_EQ(copy.Items()[i].method, in.Items()[i].method);
  }
  EXPECT_EQ(ReadZip(out)[0].content, content);
  ExpectPythonReads(out, 2);
}

// 70000 items exceed 65535, the most that the classic 16-bit count field holds, even with default
// limits; empty stored items keep the file small.
TEST(ZipWriter, ManyItemsPastTheClassicCount) {
  CTempDir dir;
  const std::string path = dir.Path("many.zip");
  std::vector<WrittenItem> items;
  for (int i = 0; i < 70000; ++i) items.push_back({"i/" + std::to_string(i), "", ZipCompression::kStored});
  Write(path, items, {});
  CZipArchive read(path);
  ASSERT_EQ(read.Items().size(), items.size());
  EXPECT_STREQ(read.ItemName(read.Items().size() - 1), "i/69999");
  ExpectPythonReads(path, items.size());
}

// Every write to /dev/full fails for lack of space; the test accepts the failure from AddItem or
// from Finish, but it must be a CHostError of kind kOutput whose message names the path.
TEST(ZipWriter, ReportsAFileThatCannotBeWritten) {
  COutputFile file(open("/dev/full", O_WRONLY), "/dev/full");
  CZipWriter writer(file);
  const std::string big(3 << 20, 'b');
  CMemorySource source(std::make_shared<const std::vector<BYTE>>(big.begin(), big.end()));
  try {
    writer.AddItem("big", source, ZipCompression::kStored, 0);
    writer.Finish();
    FAIL() << "writing to a full device succeeded";
  } catch (const CHostError& error) {
    EXPECT_EQ(error.Kind(), HostErrorKind::kOutput);
    EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
  }
}

}  // namespace
