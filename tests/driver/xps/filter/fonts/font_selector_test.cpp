// CFontSelector and CFontFinder: a requested face, style and text resolved
// to an installed, embeddable face that covers the text, with the style it
// really has. The hermetic font set decides every answer: DejaVu Sans is
// the default and icon-title face, and the first family of the search but
// in a language that prefers others.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/xps/filter/fonts/font_finder.h"
#include "driver/xps/filter/fonts/font_selector.h"
#include "platform/com/bstr.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_environment.h"

namespace {

constexpr char kIconTitleSetting[] = "XPSWM_ICON_TITLE_FONT";
constexpr auto kOutOfRange = static_cast<FontStyle>(7);

// The BSTR's text; the BSTR is freed.
std::u16string Take(BSTR text) {
  // A null BSTR yields an empty string rather than a crash, and SysFreeString is still called on
  // it, so callers may pass whatever GetResult or Find left in the output.
  std::u16string result(text ? text : u"", text ? SysStringLen(text) : 0);
  SysFreeString(text);
  return result;
}

// One row of the selection table. On failure, only the result code is checked, and chosenFace and
// chosenStyle are left as filler.
struct SelectionCase {
  const char* name;
  std::u16string face;
  FontStyle style;
  std::u16string text;
  const char* iconTitle;  // the icon-title setting; null: the default face
  HRESULT result;
  std::u16string chosenFace;
  FontStyle chosenStyle;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const SelectionCase& test, std::ostream* out) { *out << test.name; }

class FontSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(FontSelectionTest, SelectsTheExpectedFaceAndStyle) {
  const SelectionCase& test = GetParam();
  // The icon-title setting holds the case's value only while this case runs, so no row sees
  // another row's setting.
  CScopedEnvironment iconTitle(kIconTitleSetting, test.iconTitle);
  CFontSelector selector;
  // Select takes the face, the style, a size and the text. Every row passes the same size, so only
  // face, style, text and setting vary.
  ASSERT_EQ(selector.Select(test.face.c_str(), test.style, 12, test.text.c_str()), test.result);
  // A successful or failed Select must not leave a font held by the selector. Only the chosen name
  // and style survive it.
  EXPECT_EQ(selector.GetCurrentFont(), nullptr) << "the selection kept a font";
  BSTR face = nullptr;
  FontStyle style = FontStyle::Regular;
  // After a failed Select the result is unavailable, so only the E_UNEXPECTED answer is checked
  // and the outputs are not read.
  if (FAILED(test.result)) {
    EXPECT_EQ(selector.GetResult(&face, &style), E_UNEXPECTED);
    return;
  }
  ASSERT_EQ(selector.GetResult(&face, &style), S_OK);
  EXPECT_EQ(Take(face), test.chosenFace);
  EXPECT_EQ(style, test.chosenStyle);
}

// The rows cover keeping, substituting and falling back from the base face, the styles a family
// really has, and bad arguments. "An icon title face of 32 letters" and the LF_FACESIZE row are
// both exactly 32 characters, one more than fits with the terminator, so each is refused or
// treated as unreadable.
const SelectionCase kSelections[] = {
    // The base face.
    {"InstalledFaceIsKept", u"Liberation Sans", FontStyle::Bold, u"Hello", nullptr, S_OK, u"Liberation Sans",
     FontStyle::Bold},
    {"InstalledFaceKeepsTheSpellingAskedFor", u"liberation SANS", FontStyle::Regular, u"Hello", nullptr, S_OK,
     u"liberation SANS", FontStyle::Regular},
    {"FaceNotInstalledIsReplacedByTheSubstitute", u"No Such Face", FontStyle::Regular, u"Hello", nullptr, S_OK,
     u"DejaVu Sans", FontStyle::Regular},
    {"FaceWithoutOutlinesIsReplacedByTheSubstitute", u"XPSWM Colour Bitmap", FontStyle::Regular, u"HELLO", nullptr,
     S_OK, u"DejaVu Sans", FontStyle::Regular},
    {"RestrictedFaceIsReplacedByTheIconTitleFace", u"XPSWM Restricted", FontStyle::Bold, u"Hello", nullptr, S_OK,
     u"DejaVu Sans", FontStyle::Bold},
    {"RestrictedIconTitleFaceTooFails", u"XPSWM Restricted", FontStyle::Regular, u"Hello", "XPSWM Restricted",
     E_FAIL, u"", FontStyle::Regular},
    {"UnreadableIconTitleSettingFails", u"XPSWM Restricted", FontStyle::Regular, u"Hello",
     "An icon title face of 32 letters", E_FAIL, u"", FontStyle::Regular},
    // The fallback search.
    {"IconTitleFaceCoversFirst", u"Liberation Sans", FontStyle::Regular, u"Shalom \u05E9\u05DC\u05D5\u05DD", nullptr,
     S_OK, u"DejaVu Sans", FontStyle::Regular},
    {"FirstCoveringFamilyInOrder", u"Liberation Sans", FontStyle::Regular, u"\u0915\u093F", nullptr, S_OK,
     u"Noto Sans Devanagari", FontStyle::Regular},
    {"NoFullCoverKeepsTheBaseFaceOnATie", u"Liberation Sans", FontStyle::Regular, u"A\u0378", nullptr, S_OK,
     u"Liberation Sans", FontStyle::Regular},
    {"NoFullCoverPicksTheBestCoverage", u"Noto Sans Devanagari", FontStyle::Regular, u"A\u05E9\u0915\u0378",
     "Liberation Sans", S_OK, u"DejaVu Sans", FontStyle::Regular},
    {"FallbackFaceWithoutTheStyleGivesRegular", u"Liberation Sans", FontStyle::BoldItalic, u"\u05E9", nullptr, S_OK,
     u"DejaVu Sans", FontStyle::Regular},
    // The style.
    {"EveryStyleOfAFourStyleFamily", u"Liberation Sans", FontStyle::BoldItalic, u"Hello", nullptr, S_OK,
     u"Liberation Sans", FontStyle::BoldItalic},
    {"BoldOfAFamilyWithoutBoldGivesRegular", u"XPSWM Regular Only", FontStyle::Bold, u"Hello", nullptr, S_OK,
     u"XPSWM Regular Only", FontStyle::Regular},
    {"ItalicOfAFamilyWithoutItalicGivesRegular", u"DejaVu Sans", FontStyle::Italic, u"Hello", nullptr, S_OK,
     u"DejaVu Sans", FontStyle::Regular},
    {"NeitherStyleNorRegularGivesTheRealisedStyle", u"XPSWM Bold Only", FontStyle::Italic, u"Hello", nullptr, S_OK,
     u"XPSWM Bold Only", FontStyle::Bold},
    {"OutOfRangeStyleGivesRegular", u"Liberation Sans", kOutOfRange, u"Hello", nullptr, S_OK, u"Liberation Sans",
     FontStyle::Regular},
    // Arguments.
    {"EmptyFace", u"", FontStyle::Regular, u"Hello", nullptr, E_INVALIDARG, u"", FontStyle::Regular},
    {"EmptyText", u"DejaVu Sans", FontStyle::Regular, u"", nullptr, E_INVALIDARG, u"", FontStyle::Regular},
    {"FaceOfThirtyTwoCharacters", std::u16string(LF_FACESIZE, u'A'), FontStyle::Regular, u"Hello", nullptr,
     E_INVALIDARG, u"", FontStyle::Regular},
};

INSTANTIATE_TEST_SUITE_P(Cases, FontSelectionTest, ::testing::ValuesIn(kSelections), CaseName());

// The two Han faces cover the same characters; only the language of the
// text, the thread's, tells the search which to meet first.
TEST(FontSelectorTest, FallbackMeetsTheFacesOfTheTextsLanguageFirst) {
  // Each language is paired with the Han face the search should meet first. Simplified and
  // traditional tags each appear twice, once by region and once by script or a second region.
  const struct {
    const char16_t* language;
    const char16_t* chosenFace;
  } cases[] = {
      {u"zh-CN", hermetic_fonts::kHanSimplified},
      {u"zh-Hans", hermetic_fonts::kHanSimplified},
      {u"zh-HK", hermetic_fonts::kHanTraditional},
      {u"zh-TW", hermetic_fonts::kHanTraditional},
  };
  for (const auto& test : cases) {
    // The thread language is set just for the Select call. It is reset before any assertion on the
    // result, so a failed assertion cannot leave it set for later tests.
    ASSERT_TRUE(SetThreadTextLanguage(test.language));
    CFontSelector selector;
    const HRESULT hr = selector.Select(hermetic_fonts::kLiberationSans, FontStyle::Regular, 12, hermetic_fonts::kHanText);
    SetThreadTextLanguage(nullptr);
    ASSERT_EQ(hr, S_OK);
    BSTR face = nullptr;
    FontStyle style = FontStyle::Bold;
    ASSERT_EQ(selector.GetResult(&face, &style), S_OK);
    EXPECT_EQ(Take(face), test.chosenFace);
  }
}

// In Japanese the vertical-writing copy of DejaVu Sans is the first family
// of the search and covers the text, yet it is passed over.
TEST(FontSelectorTest, AtSignFamilyIsSkipped) {
  // The icon-title setting names Liberation Sans, which is also the base face, so a DejaVu Sans
  // answer can only come from the search.
  CScopedEnvironment iconTitle(kIconTitleSetting, "Liberation Sans");
  ASSERT_TRUE(SetThreadTextLanguage(u"ja"));
  CFontSelector selector;
  // The Hebrew text is covered by DejaVu Sans, as the fallback rows above show, so the
  // vertical-writing copy is a candidate and must be skipped by name.
  const HRESULT hr = selector.Select(hermetic_fonts::kLiberationSans, FontStyle::Regular, 12, u"\u05E9\u05DC\u05D5\u05DD");
  SetThreadTextLanguage(nullptr);
  ASSERT_EQ(hr, S_OK);
  BSTR face = nullptr;
  FontStyle style = FontStyle::Bold;
  ASSERT_EQ(selector.GetResult(&face, &style), S_OK);
  EXPECT_EQ(Take(face), hermetic_fonts::kDejaVuSans);
}

TEST(FontSelectorTest, ResultIsReadableOnlyAfterASuccessfulSelection) {
  CFontSelector selector;
  BSTR face = nullptr;
  FontStyle style = FontStyle::Regular;
  // A fresh selector has no result yet, so reading it is refused before any Select call.
  EXPECT_EQ(selector.GetResult(&face, &style), E_UNEXPECTED);
  ASSERT_EQ(selector.Select(hermetic_fonts::kDejaVuSans, FontStyle::Bold, 12, u"Hello"), S_OK);
  // A null output pointer is refused with E_POINTER even though a result exists, and the other
  // output is not written.
  EXPECT_EQ(selector.GetResult(nullptr, &style), E_POINTER);
  EXPECT_EQ(selector.GetResult(&face, nullptr), E_POINTER);
  ASSERT_EQ(selector.GetResult(&face, &style), S_OK);
  EXPECT_EQ(Take(face), hermetic_fonts::kDejaVuSans);

  // A later failure hides the earlier result instead of handing it out.
  EXPECT_EQ(selector.Select(hermetic_fonts::kDejaVuSans, FontStyle::Bold, 12, u""), E_INVALIDARG);
  // The failed Select on empty text clears the earlier success. GetResult then refuses instead of
  // returning the DejaVu Sans result from before.
  EXPECT_EQ(selector.GetResult(&face, &style), E_UNEXPECTED);
}

TEST(FontFinderTest, FindHandsOutTheSelection) {
  CFontFinder finder;
  BSTR face = nullptr;
  FontStyle style = FontStyle::Regular;
  // Find combines Select and GetResult. A Bold request on a family with only a regular face
  // returns Regular.
  ASSERT_EQ(finder.Find(u"XPSWM Regular Only", FontStyle::Bold, 24, u"Hello", &face, &style), S_OK);
  EXPECT_EQ(Take(face), hermetic_fonts::kRegularOnly);
  EXPECT_EQ(style, FontStyle::Regular);
}

// Every failing Find below shares the same outputs. The final checks prove none of them wrote a
// face or changed the Italic style.
TEST(FontFinderTest, FailedFindLeavesTheOutputsAlone) {
  CFontFinder finder;
  BSTR face = nullptr;
  FontStyle style = FontStyle::Italic;
  EXPECT_EQ(finder.Find(hermetic_fonts::kDejaVuSans, FontStyle::Bold, 12, u"Hello", nullptr, &style), E_POINTER);
  EXPECT_EQ(finder.Find(hermetic_fonts::kDejaVuSans, FontStyle::Bold, 12, u"Hello", &face, nullptr), E_POINTER);
  EXPECT_EQ(finder.Find(u"", FontStyle::Bold, 12, u"Hello", &face, &style), E_INVALIDARG);
  // A null face is refused like an empty one, and so is a face of LF_FACESIZE characters, which
  // leaves no room for the terminator.
  EXPECT_EQ(finder.Find(nullptr, FontStyle::Bold, 12, u"Hello", &face, &style), E_INVALIDARG);
  const std::u16string tooLong(LF_FACESIZE, u'A');
  EXPECT_EQ(finder.Find(tooLong.c_str(), FontStyle::Bold, 12, u"Hello", &face, &style), E_INVALIDARG);
  {
    // The setting is scoped to this block, so the restricted icon-title face applies only to the
    // E_FAIL call.
    CScopedEnvironment iconTitle(kIconTitleSetting, "XPSWM Restricted");
    EXPECT_EQ(finder.Find(hermetic_fonts::kRestricted, FontStyle::Bold, 12, u"Hello", &face, &style), E_FAIL);
  }
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(style, FontStyle::Italic);
}

}  // namespace
