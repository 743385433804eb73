// EnumFontFamiliesExW: the faces of a family, and every family.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

// One reported face: the face name from the LOGFONTW, the style and full name from the
// ENUMLOGFONTEXW view of the same record, and the NTM_ flags and font type the callback was given.
struct Entry {
  std::u16string face;
  std::u16string style;
  std::u16string fullName;
  DWORD ntmFlags;
  DWORD fontType;
};

// Collects the callback's entries in the order they arrive. It reaches the callback through the
// LPARAM, so it must outlive the EnumFontFamiliesExW call that uses it.
struct Recorder {
  std::vector<Entry> entries;
  std::size_t stopAfter = 0;  // 0: never stop
};

int Record(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM parameter) {
  auto& recorder = *reinterpret_cast<Recorder*>(parameter);
  // The logFont pointer is read as an ENUMLOGFONTEXW and the metrics as a NEWTEXTMETRICW, so the
  // style, full name and ntmFlags come from the wider records that begin with the ones passed.
  const auto& names = *reinterpret_cast<const ENUMLOGFONTEXW*>(logFont);
  const auto& extended = static_cast<const NEWTEXTMETRICW&>(*metrics);
  recorder.entries.push_back(
      Entry{logFont->lfFaceName, names.elfStyle, names.elfFullName, extended.ntmFlags, fontType});
  // Answers 0, which ends the enumeration, only when the count has just reached stopAfter. With
  // stopAfter 2, the first call answers 1 and the second 0. With stopAfter 0 the count is at least
  // 1 after the push, so it never matches.
  return recorder.entries.size() == recorder.stopAfter ? 0 : 1;
}

LOGFONTW Family(const std::u16string& name) {
  // Value-initialised, so every unit after the copied name stays zero. Copying at most LF_FACESIZE
  // - 1 units keeps the last unit a terminator even for a long name. An empty name gives an empty
  // face, which asks for every family.
  LOGFONTW request{};
  request.lfCharSet = DEFAULT_CHARSET;
  name.copy(request.lfFaceName, LF_FACESIZE - 1);
  return request;
}

std::vector<Entry> Enumerate(HDC dc, const std::u16string& name, int* result = nullptr) {
  Recorder recorder;
  const LOGFONTW request = Family(name);
  // Flags must be 0. The enumerator's own return value goes back through result only when one is
  // asked for, and the entries keep the order the callback saw them in.
  const int value = EnumFontFamiliesExW(dc, &request, Record, reinterpret_cast<LPARAM>(&recorder), 0);
  if (result) *result = value;
  return recorder.entries;
}

struct FamilyCase {
  const char* name;
  std::u16string family;
  // The face every entry must carry, in its installed spelling. Cases that expect no entries leave
  // it empty, so only the flag comparison checks them.
  std::u16string reportedFace;
  // A multiset, so a face reported twice with the same flags counts twice and fails the
  // comparison.
  std::multiset<DWORD> flags;
};

TEST(FontEnumerationTest, NamedFamilyReportsEachFaceWithItsStyle) {
  // A name in another case reports the installed spelling. A prefix of an installed family, an
  // absent face and a colour-bitmap face without outlines report nothing.
  const FamilyCase cases[] = {
      {"four styles", u"Liberation Sans", u"Liberation Sans",
       {NTM_REGULAR, NTM_BOLD, NTM_ITALIC, NTM_BOLD | NTM_ITALIC}},
      {"name in another case", u"liberation SANS", u"Liberation Sans",
       {NTM_REGULAR, NTM_BOLD, NTM_ITALIC, NTM_BOLD | NTM_ITALIC}},
      {"regular and bold", u"DejaVu Sans", u"DejaVu Sans", {NTM_REGULAR, NTM_BOLD}},
      {"regular only", u"XPSWM Regular Only", u"XPSWM Regular Only", {NTM_REGULAR}},
      {"bold only", u"XPSWM Bold Only", u"XPSWM Bold Only", {NTM_BOLD}},
      {"collection member", u"XPSWM Collection B", u"XPSWM Collection B", {NTM_REGULAR}},
      {"not installed", u"No Such Face", u"", {}},
      {"colour bitmaps without outlines", u"XPSWM Colour Bitmap", u"", {}},
      {"prefix of a family", u"Liberation", u"", {}},
  };
  CTestDisplay display;
  for (const FamilyCase& test : cases) {
    std::multiset<DWORD> flags;
    for (const Entry& entry : Enumerate(display.Get(), test.family)) {
      EXPECT_EQ(entry.face, test.reportedFace) << test.name;
      EXPECT_EQ(entry.fontType, TRUETYPE_FONTTYPE) << test.name;
      flags.insert(entry.ntmFlags);
    }
    EXPECT_EQ(flags, test.flags) << test.name;
  }
}

TEST(FontEnumerationTest, EntryCarriesTheFaceStyleAndFullName) {
  CTestDisplay display;
  bool sawBold = false;
  for (const Entry& entry : Enumerate(display.Get(), hermetic_fonts::kLiberationSans)) {
    if (entry.ntmFlags != NTM_BOLD) continue;
    sawBold = true;
    EXPECT_EQ(entry.style, u"Bold");
    EXPECT_EQ(entry.fullName, u"Liberation Sans Bold");
  }
  EXPECT_TRUE(sawBold);
}

std::vector<std::u16string> EveryFamily(HDC dc) {
  std::vector<std::u16string> families;
  // An empty name enumerates every family. The entries keep the enumerator's order, which the
  // language tests below depend on.
  for (const Entry& entry : Enumerate(dc, u"")) {
    // The face is narrowed unit by unit only to label a failure.
    EXPECT_EQ(entry.fontType, TRUETYPE_FONTTYPE) << std::string(entry.face.begin(), entry.face.end());
    families.push_back(entry.face);
  }
  return families;
}

TEST(FontEnumerationTest, EmptyNameReportsEveryFamilyThatCanBeRealisedOnce) {
  CTestDisplay display;
  std::vector<std::u16string> families = EveryFamily(display.Get());
  // Sorted because the order follows the thread's language. Comparing against a vector rather than
  // a set also catches a family reported twice. "@XPSWM Vertical" sorts first because '@' comes
  // before every capital letter.
  std::sort(families.begin(), families.end());
  const std::vector<std::u16string> expected = {
      u"@XPSWM Vertical",    u"DejaVu Sans",        u"Liberation Sans",      u"Noto Sans",
      u"Noto Sans Arabic",   u"Noto Sans Devanagari", u"Noto Sans Hebrew",   u"XPSWM Bold Only",
      u"XPSWM Collection A", u"XPSWM Collection B", u"XPSWM Han SC",         u"XPSWM Han TC",
      u"XPSWM No Subset",    u"XPSWM Regular Only", u"XPSWM Restricted"};
  EXPECT_EQ(families, expected);
}

// Restores the thread's text language when a test ends.
class CThreadLanguage {
 public:
  // A refused language fails the test without throwing, so the destructor still runs.
  explicit CThreadLanguage(LPCWSTR language) { EXPECT_TRUE(SetThreadTextLanguage(language)); }
  // Passing nullptr clears the thread's language, the state
  // WithoutALanguageTheProcessLocaleDecides depends on.
  ~CThreadLanguage() { SetThreadTextLanguage(nullptr); }
  CThreadLanguage(const CThreadLanguage&) = delete;
  CThreadLanguage& operator=(const CThreadLanguage&) = delete;
};

// The two Han faces differ in nothing but their names and the regions the
// configuration gives them, so only the language can put one first.
TEST(FontEnumerationTest, EveryFamilyComesInTheOrderOfTheThreadsLanguage) {
  struct LanguageCase {
    const char16_t* language;
    const char16_t* firstFamily;
  };
  using hermetic_fonts::kHanSimplified;
  using hermetic_fonts::kHanTraditional;
  // A region, where one is given, decides even against the script: zh-Hans-MO expects the
  // traditional face. The POSIX form zh_TW.UTF-8 is accepted as well.
  const LanguageCase cases[] = {
      {u"zh-CN", kHanSimplified},      {u"zh-SG", kHanSimplified},         {u"zh-Hans", kHanSimplified},
      {u"zh-HK", kHanTraditional},     {u"zh-TW", kHanTraditional},        {u"zh-Hant", kHanTraditional},
      {u"zh-Hant-HK", kHanTraditional}, {u"zh-Hans-MO", kHanTraditional}, {u"zh_TW.UTF-8", kHanTraditional},
  };
  CTestDisplay display;
  for (const LanguageCase& test : cases) {
    // Declared inside the loop, so each case's language is cleared before the next one is set.
    const CThreadLanguage language(test.language);
    const std::vector<std::u16string> families = EveryFamily(display.Get());
    // Stops the case before front() is read from an empty vector.
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(families.front(), test.firstFamily)
        << std::string(test.language, test.language + std::char_traits<char16_t>::length(test.language));
  }
  // Another language puts the families that serve it first, and the Han
  // faces, which serve none of it, after them.
  const CThreadLanguage hebrew(u"he-IL");
  const std::vector<std::u16string> families = EveryFamily(display.Get());
  const auto position = [&](const std::u16string& family) {
    // An absent family yields families.size(), which places it after every family that is present.
    return std::find(families.begin(), families.end(), family) - families.begin();
  };
  EXPECT_LT(position(hermetic_fonts::kNotoSansHebrew), position(hermetic_fonts::kHanSimplified));
  EXPECT_LT(position(hermetic_fonts::kDejaVuSans), position(hermetic_fonts::kHanTraditional));
}

// Without a language of the thread's, the process locale's decides, as
// fontconfig reads it once a process: the test runs itself again in a
// process of its own for each locale, with FC_LANG set.
TEST(FontEnumerationTest, WithoutALanguageTheProcessLocaleDecides) {
  const char* locale = std::getenv("FC_LANG");
  const char* expected = std::getenv("XPSWM_EXPECTED_FIRST_FAMILY");
  // Both variables being set marks the re-run child process. The parent path below sets them only
  // in its children.
  if (locale && expected) {
    // Clears any thread language so that only the FC_LANG locale can order the families.
    ASSERT_TRUE(SetThreadTextLanguage(nullptr));
    CTestDisplay display;
    const std::vector<std::u16string> families = EveryFamily(display.Get());
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(std::string(families.front().begin(), families.front().end()), expected) << locale;
    return;
  }
  const struct {
    const char* locale;
    const char* family;
  } cases[] = {{"zh-cn", "XPSWM Han SC"}, {"zh-tw", "XPSWM Han TC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child sets its environment before execl, so the new image, and fontconfig inside it,
    // starts with that locale. The filter runs only this test, which then takes the branch above.
    if (child == 0) {
      setenv("FC_LANG", c.locale, 1);
      setenv("XPSWM_EXPECTED_FIRST_FAMILY", c.family, 1);
      execl("/proc/self/exe", "platform_gdi_tests", "--gtest_filter=FontEnumerationTest.WithoutALanguageTheProcessLocaleDecides",
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running exit handlers in the copied
      // process, and 127 fails the parent's status check.
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A failed expectation in the child makes its test binary exit nonzero, which fails this case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST(FontEnumerationTest, MalformedLanguageIsRefusedAndKeepsTheSetting) {
  const CThreadLanguage language(u"zh-HK");
  for (const char16_t* malformed : {u"z", u"chinese", u"zh HK", u"中文", u"1a-HK"}) {
    // Reset first, so the error checked below can only have come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetThreadTextLanguage(malformed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  CTestDisplay display;
  // Still traditional-first, so none of the refused calls replaced zh-HK.
  EXPECT_EQ(EveryFamily(display.Get()).front(), hermetic_fonts::kHanTraditional);
}

TEST(FontEnumerationTest, CallbackReturningZeroStopsTheEnumeration) {
  CTestDisplay display;
  Recorder recorder;
  recorder.stopAfter = 2;
  const LOGFONTW request = Family(u"");
  // With stopAfter 2, the second callback answers 0, the enumeration stops, and the function
  // returns that 0.
  EXPECT_EQ(EnumFontFamiliesExW(display.Get(), &request, Record, reinterpret_cast<LPARAM>(&recorder), 0), 0);
  EXPECT_EQ(recorder.entries.size(), 2u);

  int result = 0;
  EXPECT_TRUE(Enumerate(display.Get(), u"No Such Face", &result).empty());
  EXPECT_EQ(result, 1) << "an enumeration that reports nothing answers 1";
}

TEST(FontEnumerationTest, MalformedCallsFailWithTheirError) {
  CTestDisplay display;
  Recorder recorder;
  const auto parameter = reinterpret_cast<LPARAM>(&recorder);
  const LOGFONTW request = Family(u"DejaVu Sans");
  LOGFONTW unterminated = request;
  // Fills every unit, leaving no terminator inside lfFaceName.
  for (WCHAR& unit : unterminated.lfFaceName) unit = u'A';

  struct Call {
    const char* name;
    HDC dc;
    const LOGFONTW* logFont;
    FONTENUMPROCW callback;
    DWORD flags;
    DWORD error;
  };
  // A flags value of 1 is expected to fail with ERROR_INVALID_FLAGS. Each of the other calls lacks
  // one argument or carries the unterminated name.
  const Call calls[] = {
      {"no context", nullptr, &request, Record, 0, ERROR_INVALID_HANDLE},
      {"flags", display.Get(), &request, Record, 1, ERROR_INVALID_FLAGS},
      {"no request", display.Get(), nullptr, Record, 0, ERROR_INVALID_PARAMETER},
      {"no callback", display.Get(), &request, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"unterminated name", display.Get(), &unterminated, Record, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Call& call : calls) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(EnumFontFamiliesExW(call.dc, call.logFont, call.callback, parameter, call.flags), 0) << call.name;
    EXPECT_EQ(GetLastError(), call.error) << call.name;
  }
  // Every call shares one recorder, so an empty recorder shows that no refused call reached the
  // callback.
  EXPECT_TRUE(recorder.entries.empty());
}

}  // namespace
