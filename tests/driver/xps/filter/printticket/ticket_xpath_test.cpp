/*
 * Tests CTicketXPath, which takes a framework prefix when constructed and grows an XPath
 * expression one Add step at a time. Each step names an element under that framework prefix and
 * compares the element's name attribute with a name prefix joined to a name. GetExpression returns
 * the text as a BSTR, which ExpressionOf copies and frees. One table covers each kind of step and
 * chaining, a second covers names that hold quotes, and the last covers the copy that
 * GetExpression returns and its null check.
 */
#include "driver/xps/filter/printticket/ticket_xpath.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// Copies the BSTR into a u16string and frees it, so callers own nothing. A failed GetExpression is
// recorded as a test failure, not returned.
std::u16string ExpressionOf(const CTicketXPath& xpath) {
  BSTR text = nullptr;
  EXPECT_EQ(xpath.GetExpression(&text), S_OK);
  std::u16string expression = Text(text);
  SysFreeString(text);
  return expression;
}

struct Case {
  const char* name;
  const WCHAR* frameworkPrefix;
  std::function<void(CTicketXPath&)> build;
  const WCHAR* expected;
};

// Traced example: framework prefix "psf:", then AddFeature("qxdm:", "F"), then
// AddScoredProperty("qxdm:", "Ref"), gives //psf:Feature[@name =
// "qxdm:F"]//psf:ScoredProperty[@name = "qxdm:Ref"], with each step starting with "//".
// AddOptionOrOptionName instead yields a union that repeats the feature step on both sides and
// then uses child steps "/".
TEST(CTicketXPath, BuildsStepsFromTheTemplates) {
  const Case cases[] = {
      {"nothing yet", u"psf:", [](CTicketXPath&) {}, u""},
      {"feature", u"psf:", [](CTicketXPath& x) { x.AddFeature(u"qxdm:", u"PageQXdmWatermark"); },
       u"//psf:Feature[@name = \"qxdm:PageQXdmWatermark\"]"},
      {"property", u"psf:", [](CTicketXPath& x) { x.AddProperty(u"psk:", u"DeviceName"); },
       u"//psf:Property[@name = \"psk:DeviceName\"]"},
      {"scored property", u"ns0000:", [](CTicketXPath& x) { x.AddScoredProperty(u"ns0001:", u"Ref"); },
       u"//ns0000:ScoredProperty[@name = \"ns0001:Ref\"]"},
      {"parameter", u"psf:", [](CTicketXPath& x) { x.AddParameterInit(u"psk:", u"JobCopiesAllDocuments"); },
       u"//psf:ParameterInit[@name = \"psk:JobCopiesAllDocuments\"]"},
      {"empty name prefix adds nothing", u"psf:", [](CTicketXPath& x) { x.AddFeature(u"", u"Bare"); },
       u"//psf:Feature[@name = \"Bare\"]"},
      {"null name prefix adds nothing", u"psf:", [](CTicketXPath& x) { x.AddFeature(nullptr, u"Bare"); },
       u"//psf:Feature[@name = \"Bare\"]"},
      {"steps chain", u"psf:",
       [](CTicketXPath& x) {
         x.AddFeature(u"qxdm:", u"F");
         x.AddScoredProperty(u"qxdm:", u"Ref");
       },
       u"//psf:Feature[@name = \"qxdm:F\"]//psf:ScoredProperty[@name = \"qxdm:Ref\"]"},
      {"option or option name", u"ns0000:",
       [](CTicketXPath& x) {
         x.AddFeature(u"ns0001:", u"F");
         x.AddOptionOrOptionName(u"ns0001:");
       },
       u"//ns0000:Feature[@name = \"ns0001:F\"]/ns0000:Option | "
       u"//ns0000:Feature[@name = \"ns0001:F\"]/ns0000:ScoredProperty[@name = \"ns0001:OptionName\"]"
       u"/ns0000:Value"},
  };
  for (const Case& c : cases) {
    // A fresh object for each row keeps one row's steps out of the next.
    CTicketXPath xpath(c.frameworkPrefix);
    c.build(xpath);
    EXPECT_EQ(ExpressionOf(xpath), std::u16string(c.expected)) << c.name;
  }
}

// Names come from tickets, which are hostile input: whatever they hold, the
// step compares with them as one string and never reads them as XPath.
TEST(CTicketXPath, NamesBecomeStringLiteralsWhateverQuotesTheyHold) {
  // Quoting the rows expect: with no double quote the name becomes a double-quoted literal, and a
  // double quote alone switches to single quotes. Both kinds give concat(), with each double quote
  // as '"'. The name prefix is joined to the name before quoting, so "a\"b:" with "c'" splits
  // inside the prefix.
  const struct {
    const char* name;
    const WCHAR* namePrefix;
    const WCHAR* name16;
    const WCHAR* predicate;
  } cases[] = {
      {"double quote", u"psk:", u"Say\"Hi", u"[@name = 'psk:Say\"Hi']"},
      {"single quote", u"psk:", u"It's", u"[@name = \"psk:It's\"]"},
      {"both kinds", u"psk:", u"It's \"so\"", u"[@name = concat(\"psk:It's \", '\"', \"so\", '\"', \"\")]"},
      {"quote in the prefix", u"a\"b:", u"c'", u"[@name = concat(\"a\", '\"', \"b:c'\")]"},
      {"an expression written as a name", u"psk:", u"JobX\"] | //psf:Feature[@name=\"qxdm:PageQXdmWatermark",
       u"[@name = 'psk:JobX\"] | //psf:Feature[@name=\"qxdm:PageQXdmWatermark']"},
  };
  for (const auto& c : cases) {
    CTicketXPath xpath(u"psf:");
    ASSERT_EQ(xpath.AddFeature(c.namePrefix, c.name16), S_OK);
    EXPECT_EQ(ExpressionOf(xpath), u"//psf:Feature" + std::u16string(c.predicate)) << c.name;
  }
}

TEST(CTicketXPath, GetExpressionHandsOutAnIndependentCopy) {
  CTicketXPath xpath(u"psf:");
  ASSERT_EQ(xpath.AddFeature(u"qxdm:", u"F"), S_OK);
  // A null out argument is refused with E_POINTER.
  EXPECT_EQ(xpath.GetExpression(nullptr), E_POINTER);
  const std::u16string before = ExpressionOf(xpath);
  ASSERT_EQ(xpath.AddFeature(u"qxdm:", u"G"), S_OK);
  // The earlier copy keeps its text after another step is added.
  EXPECT_EQ(before, u"//psf:Feature[@name = \"qxdm:F\"]");
  EXPECT_NE(ExpressionOf(xpath), before);
}

}  // namespace
