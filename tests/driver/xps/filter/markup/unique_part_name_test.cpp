/*
 * Tests MakeUniquePartName and IsUniquePartName. ParseName splits a made name into base, kind
 * code, seconds, ticks and counter. The tests check the template, the code of each kind, and a
 * counter that steps by one within a thread and never repeats across threads. They also check the
 * refusal of bad arguments and that only names of the same form, base and kind are recognised.
 */
#include "driver/xps/filter/markup/unique_part_name.h"

#include <gtest/gtest.h>

#include <ctime>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The name as narrow text (names are ASCII); empty when none was made.
std::string Name(BSTR name) {
  // SysStringLen of a null string is 0, so a missing name gives empty text. Each UTF-16 unit is
  // cut to one byte.
  std::string text;
  for (UINT i = 0; i < SysStringLen(name); ++i) text.push_back(static_cast<char>(name[i]));
  return text;
}

struct NameFields {
  std::string base;
  std::string kind;
  long long seconds = 0;
  long long ticks = 0;
  long long counter = 0;
};

bool ParseName(const std::string& name, NameFields* fields) {
  // The base may contain underscores, because the three numbers and ".xml" must end the name:
  // "QXWatermark_RD_1797152323_12363666_1.xml" gives base Watermark, kind RD, then 1797152323,
  // 12363666 and 1.
  static const std::regex form(R"(QX(.+)_([A-Z]{2})_(-?\d+)_(-?\d+)_(-?\d+)\.xml)");
  std::smatch match;
  if (!std::regex_match(name, match, form)) return false;
  fields->base = match[1];
  fields->kind = match[2];
  fields->seconds = std::stoll(match[3]);
  fields->ticks = std::stoll(match[4]);
  fields->counter = std::stoll(match[5]);
  return true;
}

std::string MakeName(LPCWSTR base, int kind) {
  BSTR name = nullptr;
  EXPECT_EQ(MakeUniquePartName(base, kind, &name), S_OK);
  const std::string text = Name(name);
  SysFreeString(name);
  return text;
}

TEST(MakeUniquePartNameTest, FillsTheTemplateInOrder) {
  // The clock is cut to 32 bits and read as signed, so it matches a field that may be negative.
  // The name is made between the two readings, so its seconds lie between them.
  const long long before = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
  const std::string name = MakeName(u"Watermark", kPartNameKindResourceDictionary);
  const long long after = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
  NameFields fields;
  ASSERT_TRUE(ParseName(name, &fields)) << name;
  EXPECT_EQ(fields.base, "Watermark");
  EXPECT_EQ(fields.kind, "RD");
  EXPECT_GE(fields.seconds, before);
  EXPECT_LE(fields.seconds, after);
  EXPECT_GE(fields.ticks, INT32_MIN);
  EXPECT_LE(fields.ticks, INT32_MAX);
  EXPECT_GE(fields.counter, 1);
}

TEST(MakeUniquePartNameTest, EachKindHasItsCode) {
  const char* codes[] = {"FD", "FP", "PT", "RD", "GP"};
  // Kinds 0 to 4 index the code table in order.
  for (int kind = 0; kind < 5; ++kind) {
    NameFields fields;
    ASSERT_TRUE(ParseName(MakeName(u"B", kind), &fields));
    EXPECT_EQ(fields.kind, codes[kind]) << kind;
  }
}

// Thousands of names come out within one clock tick; only the counter can
// keep them apart, so it must step by exactly one.
TEST(MakeUniquePartNameTest, NamesWithinOneTickDifferByTheCounter) {
  std::vector<NameFields> made(2000);
  std::set<std::string> names;
  for (NameFields& fields : made) {
    const std::string name = MakeName(u"Watermark", kPartNameKindResourceDictionary);
    ASSERT_TRUE(ParseName(name, &fields)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), made.size());
  for (std::size_t i = 1; i < made.size(); ++i) {
    EXPECT_EQ(made[i].counter, made[i - 1].counter + 1);
  }
}

TEST(MakeUniquePartNameTest, FiltersOnOtherThreadsNeverShareANumber) {
  constexpr int kThreads = 4;
  constexpr int kNames = 2000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own vector, so no lock is needed, and join makes the vectors
    // visible before they are read.
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kNames; ++i) made[t].push_back(MakeName(u"Watermark", 3));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<long long> counters;
  for (const auto& names : made) {
    for (const std::string& name : names) {
      NameFields fields;
      ASSERT_TRUE(ParseName(name, &fields)) << name;
      counters.insert(fields.counter);
    }
  }
  // 8000 distinct counters mean no two calls, on any thread, got the same number.
  EXPECT_EQ(counters.size(), static_cast<std::size_t>(kThreads * kNames));
}

TEST(MakeUniquePartNameTest, RefusesBadArgumentsAndMakesNoName) {
  const struct {
    const char* name;
    LPCWSTR base;
    int kind;
    HRESULT expected;
  } cases[] = {
      {"null base", nullptr, 3, E_POINTER},
      {"empty base", u"", 3, E_INVALIDARG},
      {"kind below the table", u"Watermark", -1, E_INVALIDARG},
      {"kind past the table", u"Watermark", 5, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale string in the out parameter shows that each refusal clears it; stale keeps the
    // pointer so it can be freed.
    BSTR name = SysAllocString(u"stale");
    BSTR stale = name;
    EXPECT_EQ(MakeUniquePartName(c.base, c.kind, &name), c.expected);
    EXPECT_EQ(name, nullptr);
    SysFreeString(stale);
  }
  EXPECT_EQ(MakeUniquePartName(u"Watermark", 3, nullptr), E_POINTER);
}

// The filter tells its own dictionaries from a package's parts by name.
TEST(UniquePartNameTest, RecognisesOnlyTheNamesItMakes) {
  BSTR made = nullptr;
  ASSERT_EQ(MakeUniquePartName(u"Watermark", kPartNameKindResourceDictionary, &made), S_OK);
  const std::u16string name(made, SysStringLen(made));
  SysFreeString(made);
  EXPECT_TRUE(IsUniquePartName(name, u"Watermark", kPartNameKindResourceDictionary));
  EXPECT_TRUE(IsUniquePartName(u"/" + name, u"Watermark", kPartNameKindResourceDictionary));
  // Accepted: exactly three signed integers of at least one digit, the requested base and kind
  // code in exact case, nothing after ".xml", and any folder before the name.
  const struct {
    const char16_t* name;
    bool recognised;
  } cases[] = {
      {u"/QXWatermark_RD_1797152323_12363666_1.xml", true},
      {u"/Resources/QXWatermark_RD_-5_-1_7.xml", true},
      {u"/QXWatermark_RD_1_2.xml", false},
      {u"/QXWatermark_RD_1_2_3_4.xml", false},
      {u"/QXWatermark_RD_1_x_3.xml", false},
      {u"/QXWatermark_RD_1__3.xml", false},
      {u"/QXWatermark_RD_1_2_-.xml", false},
      {u"/QXWatermark_FD_1_2_3.xml", false},
      {u"/QXOther_RD_1_2_3.xml", false},
      {u"/QXWatermark_RD_1_2_3.xml.bak", false},
      {u"/qxwatermark_rd_1_2_3.xml", false},
      {u"/Resources/Dictionary.xml", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUniquePartName(c.name, u"Watermark", kPartNameKindResourceDictionary), c.recognised)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

}  // namespace
