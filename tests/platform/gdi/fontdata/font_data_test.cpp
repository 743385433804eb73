// GetFontData on single fonts and collection members: the probe for a
// collection, table 0 from the member's own offset table, named tables of
// the member's directory, sizes, short reads at the end, and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/font_queries.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/platform/gdi/fontdata/selected_font.h"
#include "tests/support/case_name.h"

namespace {

using fonttest::ReadFileBytes;
using fonttest::ReadU32;

// Copies the four tag characters in memory order, so the DWORD's lowest-addressed byte is the
// tag's first character. The array type accepts only a four-letter literal with its terminator.
DWORD Table(const char (&tag)[5]) {
  DWORD table = 0;
  std::memcpy(&table, tag, 4);
  return table;
}

std::vector<BYTE> Read(HDC dc, DWORD table, DWORD offset, DWORD length) {
  std::vector<BYTE> bytes(length);
  // The buffer is trimmed to the count returned, so a short read shows as a shorter vector and a
  // failure as an empty one.
  const DWORD got = GetFontData(dc, table, offset, bytes.data(), length);
  if (got == GDI_ERROR) return {};
  bytes.resize(got);
  return bytes;
}

// A table of a font file as its directory at directoryOffset describes it.
std::vector<BYTE> TableInFile(const std::vector<BYTE>& file, std::size_t directoryOffset, const char* tag) {
  // The offset table keeps its table count at +4. Its 16-byte records start at +12, each with the
  // tag first, the offset at +8 and the length at +12. Offsets count from the start of the file,
  // even for a collection member, so the slice is taken from file.begin(). An absent tag gives an
  // empty vector.
  const unsigned count = fonttest::ReadU16(file, directoryOffset + 4);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t record = directoryOffset + 12 + 16 * i;
    if (std::memcmp(file.data() + record, tag, 4) == 0) {
      const auto offset = ReadU32(file, record + 8);
      const auto length = ReadU32(file, record + 12);
      return {file.begin() + offset, file.begin() + offset + length};
    }
  }
  return {};
}

TEST(GetFontDataTest, SingleFontHasNoCollectionHeaderAndReadsAsItsFile) {
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  ASSERT_TRUE(selected.Ready());
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf"));

  BYTE probe[4] = {};
  SetLastError(0);
  // A single font has no 'ttcf' header, so the probe fails with ERROR_NOT_FOUND.
  EXPECT_EQ(GDI_ERROR, GetFontData(selected.Dc(), Table("ttcf"), 0, probe, 4));
  EXPECT_EQ(ERROR_NOT_FOUND, GetLastError());

  // Table 0 with no buffer and zero length answers the size of the whole file.
  EXPECT_EQ(file.size(), GetFontData(selected.Dc(), 0, 0, nullptr, 0));
  EXPECT_EQ(file, Read(selected.Dc(), 0, 0, static_cast<DWORD>(file.size())));
  EXPECT_EQ(TableInFile(file, 0, "head"), Read(selected.Dc(), Table("head"), 0, 54));
}

TEST(GetFontDataTest, CollectionMemberReadsFromItsOwnOffsetTable) {
  CSelectedFont selected(hermetic_fonts::kCollectionB, 16);
  ASSERT_TRUE(selected.Ready());
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile(hermetic_fonts::kCollectionFile));
  // The collection header keeps its member count at 8 and the members' offsets from 12, four bytes
  // each, so byte 16 holds the second member's offset.
  ASSERT_EQ(2u, ReadU32(file, 8));
  const std::size_t member = ReadU32(file, 16);  // the second member's offset table

  EXPECT_EQ((std::vector<BYTE>{'t', 't', 'c', 'f'}), Read(selected.Dc(), Table("ttcf"), 0, 4));
  // 'ttcf' stands for the whole collection file. Table 0 starts at the member's offset table and
  // runs to the end of the file, so its size is file.size() - member.
  EXPECT_EQ(file.size(), GetFontData(selected.Dc(), Table("ttcf"), 0, nullptr, 0));
  EXPECT_EQ(file.size() - member, GetFontData(selected.Dc(), 0, 0, nullptr, 0));

  const std::vector<BYTE> directory(file.begin() + member, file.begin() + member + 12);
  EXPECT_EQ(directory, Read(selected.Dc(), 0, 0, 12));
  // The names are the member's own, not the first member's.
  const std::vector<BYTE> name = TableInFile(file, member, "name");
  ASSERT_FALSE(name.empty());
  // The first member's name table differs, so a match below shows the lookup used this member's
  // directory.
  EXPECT_NE(TableInFile(file, ReadU32(file, 12), "name"), name);
  EXPECT_EQ(name, Read(selected.Dc(), Table("name"), 0, static_cast<DWORD>(name.size())));
}

TEST(GetFontDataTest, SizesAndShortReadsCountFromTheOffset) {
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  ASSERT_TRUE(selected.Ready());
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf"));
  const std::vector<BYTE> head = TableInFile(file, 0, "head");
  ASSERT_EQ(54u, head.size());

  EXPECT_EQ(54u, GetFontData(selected.Dc(), Table("head"), 0, nullptr, 0));
  // Sizes count from the offset: 54 - 10 = 44. An offset at the very end, 54, answers 0 rather
  // than failing.
  EXPECT_EQ(44u, GetFontData(selected.Dc(), Table("head"), 10, nullptr, 0));
  EXPECT_EQ(0u, GetFontData(selected.Dc(), Table("head"), 54, nullptr, 0));
  // Asking past the end copies what there is.
  EXPECT_EQ(std::vector<BYTE>(head.begin() + 50, head.end()), Read(selected.Dc(), Table("head"), 50, 100));
  // Only three bytes remain, so a 64-byte request copies those three.
  EXPECT_EQ(std::vector<BYTE>(file.end() - 3, file.end()),
            Read(selected.Dc(), 0, static_cast<DWORD>(file.size() - 3), 64));
}

struct RefusalCase {
  const char* name;
  bool selectFont;
  DWORD table;
  DWORD offset;
  DWORD error;
};

class GetFontDataRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GetFontDataRefusalTest, FailsWithTheReason) {
  const RefusalCase& c = GetParam();
  CSelectedFont selected(hermetic_fonts::kDejaVuSans, 16);
  ASSERT_TRUE(selected.Ready());
  // A display context with no font selected, used by the NoFontSelected case.
  const HDC bare = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  BYTE buffer[8] = {};
  SetLastError(0);
  EXPECT_EQ(GDI_ERROR, GetFontData(c.selectFont ? selected.Dc() : bare, c.table, c.offset, buffer, 8));
  EXPECT_EQ(c.error, GetLastError());
  DeleteDC(bare);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, GetFontDataRefusalTest,
    ::testing::Values(RefusalCase{"NoFontSelected", false, 0, 0, ERROR_INVALID_HANDLE},
                      RefusalCase{"TableTheFontLacks", true, Table("ZZZZ"), 0, ERROR_NOT_FOUND},
                      RefusalCase{"OffsetBeyondTheTable", true, Table("head"), 55, ERROR_INVALID_PARAMETER}),
    CaseName());

}  // namespace
