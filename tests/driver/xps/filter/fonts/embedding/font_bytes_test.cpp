// ReadFontBytes over a font-data reader: a single font is read whole; a
// collection member is rebuilt on its own, its tables laid out right after
// its directory, each on a 4-byte boundary with zero fill, nothing after
// the last; a short or failed read, or data that is neither, leaves no
// bytes behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/xps/filter/fonts/font_bytes.h"
#include "platform/com/hresult.h"
#include "platform/gdi/font_queries.h"
#include "platform/kernel/kernel.h"
#include "tests/support/case_name.h"

namespace {

std::vector<BYTE> BigEndian32(DWORD value) {
  return {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
          static_cast<BYTE>(value)};
}

// A made-up collection file in memory: the "ttcf" header, a first member
// that is never read, and the member under test, whose tables have lengths
// that are not multiples of 4 and sit at offsets the rebuild must not keep.
// Reads follow GetFontData's rules for that member.
class CFakeCollection {
 public:
  struct Table {
    std::string tag;
    std::vector<BYTE> content;
  };

  explicit CFakeCollection(std::vector<Table> tables) : tables_(std::move(tables)) {
    const DWORD memberOffset = 64;  // after the header and a gap
    file_ = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2};
    Append(BigEndian32(40));  // the first member (never read)
    Append(BigEndian32(memberOffset));
    file_.resize(memberOffset, 0xEE);
    member_ = memberOffset;
    // Offset table: version, numTables, and search fields left as filler.
    Append({0, 1, 0, 0});
    Append({0, static_cast<BYTE>(tables_.size())});
    Append({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    const std::size_t records = file_.size();
    file_.resize(records + 16 * tables_.size());
    // Tables stored in reverse, with 3 bytes of junk between them.
    for (std::size_t i = tables_.size(); i-- > 0;) {
      file_.insert(file_.end(), {0x77, 0x77, 0x77});
      const DWORD offset = static_cast<DWORD>(file_.size());
      Append(tables_[i].content);
      BYTE* record = file_.data() + records + 16 * i;
      std::memcpy(record, tables_[i].tag.data(), 4);
      const auto checksum = BigEndian32(0x01020304 + static_cast<DWORD>(i));
      const auto at = BigEndian32(offset);
      const auto length = BigEndian32(static_cast<DWORD>(tables_[i].content.size()));
      std::copy(checksum.begin(), checksum.end(), record + 4);
      std::copy(at.begin(), at.end(), record + 8);
      std::copy(length.begin(), length.end(), record + 12);
    }
  }

  DWORD operator()(DWORD table, DWORD offset, void* buffer, DWORD length) const {
    std::string tag(4, '\0');
    std::memcpy(tag.data(), &table, 4);
    std::vector<BYTE> data;
    if (table == 0) {
      data.assign(file_.begin() + static_cast<long>(member_), file_.end());
    } else if (tag == "ttcf") {
      data = file_;
    } else {
      const auto found = std::find_if(tables_.begin(), tables_.end(), [&](const Table& t) { return t.tag == tag; });
      if (found == tables_.end()) {
        SetLastError(ERROR_NOT_FOUND);
        return GDI_ERROR;
      }
      data = found->content;
    }
    if (offset > data.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return GDI_ERROR;
    }
    if (!buffer || length == 0) return static_cast<DWORD>(data.size() - offset);
    const DWORD count = std::min<DWORD>(length, static_cast<DWORD>(data.size() - offset));
    std::memcpy(buffer, data.data() + offset, count);
    return count;
  }

  // The member's directory as it stands in the file.
  std::vector<BYTE> Directory() const {
    return {file_.begin() + static_cast<long>(member_),
            file_.begin() + static_cast<long>(member_ + 12 + 16 * tables_.size())};
  }

 private:
  void Append(const std::vector<BYTE>& bytes) { file_.insert(file_.end(), bytes.begin(), bytes.end()); }

  std::vector<Table> tables_;
  std::vector<BYTE> file_;
  std::size_t member_ = 0;
};

struct Bytes {
  BYTE* data = nullptr;
  DWORD length = 0;
  ~Bytes() { std::free(data); }
  std::vector<BYTE> Content() const { return {data, data + length}; }
};

TEST(ReadFontBytesTest, RebuildsACollectionMemberAsAStandaloneFont) {
  const CFakeCollection collection({{"cmap", {1, 2, 3, 4, 5}},
                                    {"glyf", {6, 7, 8}},
                                    {"head", {9, 10, 11, 12, 13, 14, 15, 16}},
                                    {"name", {17, 18, 19, 20, 21, 22}}});
  Bytes font;
  ASSERT_EQ(S_OK, ReadFontBytes(collection, &font.data, &font.length));

  // Directory (12 + 4 * 16 = 76), then 5 + 3 fill, 3 + 1 fill, 8, 6 and no fill.
  std::vector<BYTE> expected = collection.Directory();
  for (auto [record, offset] : {std::pair{0, 76u}, {1, 84u}, {2, 88u}, {3, 96u}}) {
    const auto at = BigEndian32(offset);
    std::copy(at.begin(), at.end(), expected.begin() + 12 + 16 * record + 8);
  }
  for (BYTE b : {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
    expected.push_back(b);
  }
  EXPECT_EQ(expected, font.Content());
}

TEST(ReadFontBytesTest, ReadsASingleFontWhole) {
  const std::vector<BYTE> file = {0, 1, 0, 0, 0, 0, 42, 43, 44};
  const auto single = [&](DWORD table, DWORD offset, void* buffer, DWORD length) -> DWORD {
    if (table != 0) {
      SetLastError(ERROR_NOT_FOUND);
      return GDI_ERROR;
    }
    if (!buffer) return static_cast<DWORD>(file.size() - offset);
    const DWORD count = std::min<DWORD>(length, static_cast<DWORD>(file.size() - offset));
    std::memcpy(buffer, file.data() + offset, count);
    return count;
  };
  Bytes font;
  ASSERT_EQ(S_OK, ReadFontBytes(single, &font.data, &font.length));
  EXPECT_EQ(file, font.Content());
}

// A reader that answers like a collection but fails one chosen call.
struct FailureCase {
  const char* name;
  int failingCall;       // 0-based count of reader calls
  bool shortInsteadOfError;
  DWORD lastError;
  HRESULT expected;
};

class ReadFontBytesFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReadFontBytesFailureTest, LeavesNoBytes) {
  const FailureCase& c = GetParam();
  const CFakeCollection collection({{"cmap", {1, 2, 3, 4, 5}}, {"glyf", {6, 7, 8}}});
  int calls = 0;
  const auto failing = [&](DWORD table, DWORD offset, void* buffer, DWORD length) -> DWORD {
    if (calls++ != c.failingCall) return collection(table, offset, buffer, length);
    SetLastError(c.lastError);
    return c.shortInsteadOfError ? length - 1 : GDI_ERROR;
  };
  Bytes font;
  font.length = 99;
  EXPECT_EQ(c.expected, ReadFontBytes(failing, &font.data, &font.length));
  EXPECT_EQ(nullptr, font.data);
  EXPECT_EQ(0u, font.length);
}

// Calls: 0 probe, 1 table count, 2 directory, 3 cmap, 4 glyf.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReadFontBytesFailureTest,
    ::testing::Values(
        FailureCase{"TableCount", 1, false, ERROR_READ_FAULT, HRESULT_FROM_WIN32(ERROR_READ_FAULT)},
        FailureCase{"Directory", 2, false, ERROR_INVALID_HANDLE, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)},
        FailureCase{"LastTable", 4, false, ERROR_NOT_FOUND, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        FailureCase{"ShortTable", 3, true, ERROR_READ_FAULT, HRESULT_FROM_WIN32(ERROR_READ_FAULT)},
        // A failure that leaves no last error must still read as one.
        FailureCase{"NoLastError", 3, false, ERROR_SUCCESS, E_FAIL}),
    CaseName());

TEST(ReadFontBytesTest, RefusesDataThatIsNeitherASingleFontNorAMember) {
  const auto odd = [](DWORD, DWORD, void* buffer, DWORD length) -> DWORD {
    if (buffer) std::memset(buffer, 'x', length);
    return length;
  };
  const auto emptyMember = [](DWORD table, DWORD, void* buffer, DWORD length) -> DWORD {
    if (table == 0) {  // an offset table of no tables
      std::memset(buffer, 0, length);
      return length;
    }
    std::memcpy(buffer, "ttcf", 4);
    return 4;
  };
  Bytes font;
  EXPECT_EQ(E_FAIL, ReadFontBytes(odd, &font.data, &font.length));
  EXPECT_EQ(E_FAIL, ReadFontBytes(emptyMember, &font.data, &font.length));
  EXPECT_EQ(nullptr, font.data);
  EXPECT_EQ(E_POINTER, ReadFontBytes(odd, nullptr, &font.length));
  EXPECT_EQ(E_POINTER, ReadFontBytes(odd, &font.data, nullptr));
}

}  // namespace
