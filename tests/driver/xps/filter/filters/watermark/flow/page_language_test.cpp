// ReadPageLanguage: the xml:lang of a page's root element, read no further
// than the root's start tag.

#include "driver/xps/filter/filters/watermark/page_language.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/runtime.h"
#include "tests/support/fake_parts.h"

namespace {

class PageLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

constexpr char kXps[] = "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";

TEST_F(PageLanguageTest, ReadsTheRootsLanguageAndNothingElse) {
  const struct {
    const char* name;
    std::string markup;
    std::u16string language;
  } cases[] = {
      {"declared", std::string("<?xml version=\"1.0\"?><FixedPage ") + kXps + " xml:lang=\"zh-HK\"/>", u"zh-HK"},
      {"only the root's counts",
       std::string("<FixedPage ") + kXps + " xml:lang=\"ja\"><Canvas xml:lang=\"ko\"/></FixedPage>", u"ja"},
      {"none declared", std::string("<FixedPage ") + kXps + "><Canvas xml:lang=\"ko\"/></FixedPage>", u""},
      {"declared empty", std::string("<FixedPage ") + kXps + " xml:lang=\"\"/>", u""},
      // The rewrite, not this reading, meets a fault after the root's tag.
      {"fault after the root's tag", std::string("<FixedPage ") + kXps + " xml:lang=\"fr\"><Canvas <", u"fr"},
      {"fault before it", "<FixedPage xml:lang=\"fr\"", u""},
      {"no markup", "", u""},
  };
  for (const auto& c : cases) {
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/Pages/1.fpage", c.markup);
    std::u16string language = u"left over";
    EXPECT_EQ(ReadPageLanguage(page, &language), S_OK) << c.name;
    EXPECT_EQ(language, c.language) << c.name;
  }
}

// A page that cannot be read leaves its fault to the rewrite; only running
// out of memory, which no later step survives, is passed on.
TEST_F(PageLanguageTest, PassesOnNullArgumentsAndRunningOutOfMemoryOnly) {
  const std::string markup = std::string("<FixedPage ") + kXps + " xml:lang=\"ja\"/>";
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/Pages/1.fpage", markup);
  std::u16string language = u"left over";
  EXPECT_EQ(ReadPageLanguage(nullptr, &language), E_POINTER);
  EXPECT_EQ(ReadPageLanguage(page, nullptr), E_POINTER);
  for (const HRESULT failure : {E_FAIL, E_ACCESSDENIED, E_OUTOFMEMORY}) {
    page->FailGetStreamWith(failure);
    language = u"left over";
    EXPECT_EQ(ReadPageLanguage(page, &language), failure == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK);
    EXPECT_EQ(language, u"");
  }
}

}  // namespace
