// GUIDs, their text form, the task allocator and the clock.

#include "platform/com/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

namespace {

TEST(CoCreateGuid, MakesDistinctVersionFourGuids) {
  GUID first;
  GUID second;
  ASSERT_EQ(CoCreateGuid(&first), S_OK);
  ASSERT_EQ(CoCreateGuid(&second), S_OK);
  EXPECT_FALSE(IsEqualGUID(first, second));
  for (const GUID& guid : {first, second}) {
    // The top four bits of Data3 hold the version, so a random GUID's Data3 shifted right by 12
    // must be 4.
    EXPECT_EQ(guid.Data3 >> 12, 4) << "version 4 (random)";
    // Masking with 0xC0 keeps the two high bits of Data4[0], which must be binary 10, that is
    // 0x80.
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80) << "RFC 4122 variant";
  }
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(StringFromCLSID, WritesTheBracedUpperCaseFormFromTheTaskAllocator) {
  // Fields with letters and leading zeros, so the expected text checks upper case and zero padding
  // in every group.
  const CLSID clsid = {0x0123abcd, 0x4e5f, 0x0a1b, {0xc2, 0xd3, 0xe4, 0xf5, 0x06, 0x17, 0x28, 0x39}};
  LPWSTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(clsid, &text), S_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"{0123ABCD-4E5F-0A1B-C2D3-E4F506172839}");
  CoTaskMemFree(text);
  EXPECT_EQ(StringFromCLSID(clsid, nullptr), E_POINTER);
}

TEST(StringFromGUID2, NeedsRoomForTheTerminator) {
  WCHAR buffer[39];
  // The braced text is 38 characters plus a terminator. A 38-character buffer is too small and
  // gives 0, and 39 gives the 39 characters written, counting the terminator.
  EXPECT_EQ(StringFromGUID2(GUID_NULL, buffer, 38), 0);
  EXPECT_EQ(StringFromGUID2(GUID_NULL, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(StringFromGUID2(GUID_NULL, nullptr, 39), 0);
}

TEST(TaskAllocator, BlocksCanGrowAndBeFreed) {
  auto* block = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  CoTaskMemFree(block);
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr) << "a zero-byte request still gives a block to free";
  CoTaskMemFree(empty);
  // Freeing null is expected to do nothing.
  CoTaskMemFree(nullptr);
}

TEST(CoFileTimeNow, CountsHundredNanosecondsSince1601) {
  FILETIME now;
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(CoFileTimeNow(&now), S_OK);
  const std::time_t after = std::time(nullptr);
  const ULONGLONG ticks = static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  // 10,000,000 ticks of 100 ns make one second, and 11,644,473,600 seconds lie between 1601 and
  // 1970. Dividing and subtracting gives Unix seconds, comparable with std::time.
  const long long seconds = static_cast<long long>(ticks / 10'000'000ull) - 11'644'473'600ll;
  // Truncating to whole seconds keeps the reading between the two std::time calls that bracket it.
  EXPECT_GE(seconds, static_cast<long long>(before));
  EXPECT_LE(seconds, static_cast<long long>(after));

  FILETIME later;
  ASSERT_EQ(CoFileTimeNow(&later), S_OK);
  // A second reading must not go backwards.
  EXPECT_GE(static_cast<ULONGLONG>(later.dwHighDateTime) << 32 | later.dwLowDateTime, ticks);
  EXPECT_EQ(CoFileTimeNow(nullptr), E_POINTER);
}

}  // namespace
