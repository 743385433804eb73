// ScriptItemize and ScriptGetProperties: items of one script and one level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uniscribe/script_table.h"
#include "platform/uniscribe/usp.h"

namespace {

// Tests ScriptItemize and ScriptGetProperties. ScriptItemize splits UTF-16 text into items, each
// starting a run of one script at one bidirectional level. It writes a terminating item whose
// iCharPos is the text length. Each item's script number is compared through ScriptNumber with a
// HarfBuzz script. The Itemize helper sets the paragraph level, sizes the buffer and trims the
// result to the real items plus the terminator. ScriptGetProperties returns one shared table
// indexed by script number.
struct ExpectedItem {
  int start;
  hb_script_t script;
  int level;
};

struct ItemizeCase {
  const char* name;
  std::u16string text;
  int paragraphLevel;
  std::vector<ExpectedItem> items;
};

std::vector<SCRIPT_ITEM> Itemize(const std::u16string& text, int paragraphLevel, HRESULT& hr) {
  // At worst there is one item per character, so the text length plus one (for the terminator) is
  // passed as cMaxItems. The buffer holds one entry more than that because the terminator is
  // written past the counted items, as TooFewItemsFailsWithoutWriting shows.
  std::vector<SCRIPT_ITEM> items(text.size() + 2);
  SCRIPT_STATE state{};
  // Only the low five bits are kept, since that is all uBidiLevel can hold.
  state.uBidiLevel = static_cast<WORD>(paragraphLevel) & 0x1F;
  SCRIPT_CONTROL control{};
  control.uDefaultLanguage = LANG_USER_DEFAULT;
  int count = 0;
  hr = ScriptItemize(text.data(), static_cast<int>(text.size()), static_cast<int>(text.size()) + 1, &control, &state,
                     items.data(), &count);
  // Keeping count + 1 entries retains the terminating item. A failed call returns an empty vector
  // instead.
  items.resize(SUCCEEDED(hr) ? static_cast<std::size_t>(count) + 1 : 0);
  return items;
}

TEST(ItemizeTest, ItemsChangeWithScriptAndLevel) {
  const ItemizeCase cases[] = {
      {"one script", u"Hello", 0, {{0, HB_SCRIPT_LATIN, 0}}},
      {"space joins the script before it", u"abc \u03B1\u03B2", 0,
       {{0, HB_SCRIPT_LATIN, 0}, {4, HB_SCRIPT_GREEK, 0}}},
      {"right to left in a left to right paragraph", u"abc \u05D0\u05D1\u05D2", 0,
       {{0, HB_SCRIPT_LATIN, 0}, {4, HB_SCRIPT_HEBREW, 1}}},
      {"space at a change of direction goes with the text on its level", u"ab \u05D0\u05D1 cd", 0,
       {{0, HB_SCRIPT_LATIN, 0}, {3, HB_SCRIPT_HEBREW, 1}, {5, HB_SCRIPT_LATIN, 0}}},
      {"digits after right to left text rise a level", u"\u05D0\u05D1 12", 0,
       {{0, HB_SCRIPT_HEBREW, 1}, {3, HB_SCRIPT_HEBREW, 2}}},
      {"two right to left scripts", u"\u05D0\u05D1 \u0628\u062A", 0,
       {{0, HB_SCRIPT_HEBREW, 1}, {3, HB_SCRIPT_ARABIC, 1}}},
      {"only shared characters", u"12 + 3", 0, {{0, HB_SCRIPT_COMMON, 0}}},
      {"leading mark and digits take the script after them", u"\u0301 1x", 0, {{0, HB_SCRIPT_LATIN, 0}}},
      {"right to left paragraph", u"abc", 1, {{0, HB_SCRIPT_LATIN, 2}}},
      {"paragraph level above 1", u"abc \u05D0", 2, {{0, HB_SCRIPT_LATIN, 2}, {4, HB_SCRIPT_HEBREW, 3}}},
      {"surrogate pair of a shared character", u"a\U0001F600b", 0, {{0, HB_SCRIPT_LATIN, 0}}},
      {"surrogate pair of a script", u"x\U00010300y", 0,
       {{0, HB_SCRIPT_LATIN, 0}, {1, HB_SCRIPT_OLD_ITALIC, 0}, {3, HB_SCRIPT_LATIN, 0}}},
      {"unpaired surrogate", u"a\xD800" u"b", 0, {{0, HB_SCRIPT_LATIN, 0}}},
  };
  for (const ItemizeCase& test : cases) {
    HRESULT hr = E_FAIL;
    const std::vector<SCRIPT_ITEM> items = Itemize(test.text, test.paragraphLevel, hr);
    ASSERT_EQ(hr, S_OK) << test.name;
    ASSERT_EQ(items.size(), test.items.size() + 1) << test.name;
    for (std::size_t i = 0; i < test.items.size(); ++i) {
      const ExpectedItem& expected = test.items[i];
      const SCRIPT_ANALYSIS& analysis = items[i].a;
      EXPECT_EQ(items[i].iCharPos, expected.start) << test.name << " item " << i;
      EXPECT_EQ(analysis.eScript, ScriptNumber(expected.script)) << test.name << " item " << i;
      EXPECT_EQ(analysis.s.uBidiLevel, expected.level) << test.name << " item " << i;
      // fRTL must agree with the item's level: it is set exactly when the level is odd.
      EXPECT_EQ(analysis.fRTL, expected.level & 1) << test.name << " item " << i;
    }
    // The terminating item marks the end of the text, so its start equals the text length.
    EXPECT_EQ(items.back().iCharPos, static_cast<int>(test.text.size())) << test.name << ": terminating item";
  }
}

TEST(ItemizeTest, TooFewItemsFailsWithoutWriting) {
  const std::u16string text = u"ab \u05D0\u05D1 cd";  // three items
  std::vector<SCRIPT_ITEM> items(4);
  // -7 and -1 are markers that only an untouched buffer and count keep, which proves the failed
  // call wrote nothing.
  items[0].iCharPos = -7;
  int count = -1;
  EXPECT_EQ(ScriptItemize(text.data(), static_cast<int>(text.size()), 2, nullptr, nullptr, items.data(), &count),
            E_OUTOFMEMORY);
  EXPECT_EQ(items[0].iCharPos, -7);
  EXPECT_EQ(count, -1);
  // Three items fit with cMaxItems 3, and the terminator then goes into items[3], one entry past
  // the counted items.
  EXPECT_EQ(ScriptItemize(text.data(), static_cast<int>(text.size()), 3, nullptr, nullptr, items.data(), &count),
            S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items[3].iCharPos, static_cast<int>(text.size()));
}

TEST(ItemizeTest, InvalidArgumentsAreRefused) {
  const std::u16string text = u"abc";
  // Twenty left-to-right embeddings reach level 40, beyond what an item records.
  const std::u16string deep = std::u16string(20, u'\u202A') + u"a";
  SCRIPT_ITEM items[8]{};
  int count = 0;
  const int length = static_cast<int>(text.size());
  // Each call breaks one rule. The text is null, the length is zero, cMaxItems is 1, the items
  // pointer or the count pointer is null, or embeddings nest deeper than an item's level can
  // record.
  EXPECT_EQ(ScriptItemize(nullptr, length, 4, nullptr, nullptr, items, &count), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(text.data(), 0, 4, nullptr, nullptr, items, &count), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(text.data(), length, 1, nullptr, nullptr, items, &count), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(text.data(), length, 4, nullptr, nullptr, nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(text.data(), length, 4, nullptr, nullptr, items, nullptr), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(deep.data(), static_cast<int>(deep.size()), 4, nullptr, nullptr, items, &count),
            E_INVALIDARG);
}

// Tests that ScriptGetProperties reports script numbers and complexity. Latin, Greek, Cyrillic,
// Common and Han must not be marked complex. Arabic, Hebrew, Devanagari and Thai must be.
TEST(ScriptPropertiesTest, ComplexScriptsAreMarked) {
  const SCRIPT_PROPERTIES** properties = nullptr;
  int count = 0;
  ASSERT_EQ(ScriptGetProperties(&properties, &count), S_OK);
  ASSERT_GT(count, 100);
  const struct {
    hb_script_t script;
    bool complex;
  } cases[] = {
      {HB_SCRIPT_LATIN, false},  {HB_SCRIPT_GREEK, false},  {HB_SCRIPT_CYRILLIC, false},
      {HB_SCRIPT_COMMON, false}, {HB_SCRIPT_HAN, false},    {HB_SCRIPT_ARABIC, true},
      {HB_SCRIPT_HEBREW, true},  {HB_SCRIPT_DEVANAGARI, true}, {HB_SCRIPT_THAI, true},
  };
  EXPECT_FALSE(properties[SCRIPT_UNDEFINED]->fComplex);
  for (const auto& test : cases) {
    const WORD number = ScriptNumber(test.script);
    // The expected script must have a real number of its own that lies inside the table, or
    // indexing properties would be out of range.
    ASSERT_NE(number, SCRIPT_UNDEFINED);
    ASSERT_LT(number, count);
    EXPECT_EQ(properties[number]->fComplex != 0, test.complex) << hb_script_to_iso15924_tag(test.script);
  }
  const SCRIPT_PROPERTIES** again = nullptr;
  // The count pointer may be null. The table pointer must match the first call's, so callers may
  // keep it between calls.
  EXPECT_EQ(ScriptGetProperties(&again, nullptr), S_OK);
  EXPECT_EQ(again, properties) << "the table moved";
  EXPECT_EQ(ScriptGetProperties(nullptr, nullptr), S_OK);
}

}  // namespace
