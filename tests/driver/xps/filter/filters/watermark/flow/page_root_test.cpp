// ReadPageRoot: the namespace and the xml:lang of a page's root element,
// read no further than the root's start tag.

#include "driver/xps/filter/filters/watermark/page_root.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/runtime.h"
#include "tests/support/fake_parts.h"

namespace {

// Gives each test a single-threaded apartment; demanding S_OK means a thread that already has an
// apartment (S_FALSE) fails SetUp rather than sharing it.
class PageRootTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

// The expected namespace URI. kXps and kOpenXps are default-namespace attributes ready to splice
// into a root's start tag.
constexpr char16_t kXpsUri[] = u"http://schemas.microsoft.com/xps/2005/06";
constexpr char kXps[] = "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";
constexpr char kOpenXps[] = "xmlns=\"http://schemas.openxps.org/oxps/v1.0\"";

// The namespace is the URI the root's name resolves to: the prefix p resolves to urn:p, and a root
// with no xmlns gives an empty URI.
TEST_F(PageRootTest, ReadsTheRootsNamespaceAndLanguageAndNothingElse) {
  const struct {
    const char* name;
    std::string markup;
    std::u16string namespaceUri;
    std::u16string language;
  } cases[] = {
      {"declared", std::string("<?xml version=\"1.0\"?><FixedPage ") + kXps + " xml:lang=\"zh-HK\"/>", kXpsUri,
       u"zh-HK"},
      {"OpenXPS", std::string("<FixedPage ") + kOpenXps + "/>", u"http://schemas.openxps.org/oxps/v1.0", u""},
      {"prefixed root", "<p:FixedPage xmlns:p=\"urn:p\" xml:lang=\"de\"/>", u"urn:p", u"de"},
      {"in no namespace", "<FixedPage xml:lang=\"fr\"/>", u"", u"fr"},
      {"only the root's counts",
       std::string("<FixedPage ") + kXps + " xml:lang=\"ja\"><Canvas xml:lang=\"ko\"/></FixedPage>", kXpsUri, u"ja"},
      {"none declared", std::string("<FixedPage ") + kXps + "><Canvas xml:lang=\"ko\"/></FixedPage>", kXpsUri, u""},
      {"declared empty", std::string("<FixedPage ") + kXps + " xml:lang=\"\"/>", kXpsUri, u""},
      // The rewrite, not this reading, meets a fault after the root's tag.
      {"fault after the root's tag", std::string("<FixedPage ") + kXps + " xml:lang=\"fr\"><Canvas <", kXpsUri,
       u"fr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/Pages/1.fpage", c.markup);
    // Starts from non-empty fields, so a reading that leaves a field unset instead of clearing it
    // fails the expectations that ask for "".
    PageRoot root{u"left", u"over"};
    EXPECT_EQ(ReadPageRoot(page, &root), S_OK);
    EXPECT_EQ(root.namespaceUri, c.namespaceUri);
    EXPECT_EQ(root.language, c.language);
  }
}

// A page that cannot be read as far as its root fails the reading and
// leaves nothing from an earlier one.
TEST_F(PageRootTest, FailsWithoutAnAnswerWhenTheRootCannotBeReached) {
  const std::string markup = std::string("<FixedPage ") + kXps + " xml:lang=\"ja\"/>";
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/Pages/1.fpage", markup);
  PageRoot root;
  EXPECT_EQ(ReadPageRoot(nullptr, &root), E_POINTER);
  EXPECT_EQ(ReadPageRoot(page, nullptr), E_POINTER);
  // Each stream failure must come back exactly as the stream reported it, with both fields
  // cleared.
  for (const HRESULT failure : {E_FAIL, E_ACCESSDENIED, E_OUTOFMEMORY}) {
    page->FailGetStreamWith(failure);
    // Refilled before every attempt, so each failure on its own must clear the fields.
    root = PageRoot{u"left", u"over"};
    EXPECT_EQ(ReadPageRoot(page, &root), failure);
    EXPECT_EQ(root.namespaceUri, u"");
    EXPECT_EQ(root.language, u"");
  }
  // Markup that ends inside the root's tag, no markup, and text that is not XML may fail with any
  // code, but must not leave a language.
  for (const char* broken : {"<FixedPage xml:lang=\"fr\"", "", "not markup"}) {
    SCOPED_TRACE(broken);
    CComPtr<CFakeFixedPage> brokenPage = MakeFake<CFakeFixedPage>(u"/Pages/2.fpage", broken);
    root = PageRoot{u"left", u"over"};
    EXPECT_TRUE(FAILED(ReadPageRoot(brokenPage, &root)));
    EXPECT_EQ(root.language, u"");
  }
}

}  // namespace
