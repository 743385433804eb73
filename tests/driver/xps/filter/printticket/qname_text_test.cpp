// Prefix stripping and the classification of qualified names.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "driver/xps/filter/printticket/ticket_document.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// One input for a strip method, the HRESULT it should return and the text it should leave in the
// same BSTR.
struct StripCase {
  const char16_t* input;
  HRESULT expected;
  const char16_t* output;  // null: the result is a null string
};

using Strip = HRESULT (CTicketDocument::*)(BSTR*);

// Each input is allocated fresh (null stays null) and freed afterwards, whatever the method left
// in it; a null result is checked only for successful cases, a non-null one always.
void RunStrips(CTicketDocument& ticket, Strip strip, const StripCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const StripCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    BSTR text = c.input ? SysAllocString(c.input) : nullptr;
    EXPECT_EQ((ticket.*strip)(&text), c.expected);
    if (c.expected == S_OK && !c.output) {
      EXPECT_EQ(text, nullptr);
    }
    if (c.output) {
      EXPECT_EQ(Text(text), std::u16string(c.output));
    }
    SysFreeString(text);
  }
}

class QNameTextTest : public TicketTest {};

TEST_F(QNameTextTest, StripDevmodePrefixRemovesItsFirstOccurrenceOnly) {
  CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(u"")));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // The ticket uses numbered prefixes, so its devmode prefix is "ns0001:": "qxdm:ON" is left
  // alone, "Xns0001:Y" loses the prefix from its middle, only the first of two copies goes, and a
  // bare prefix leaves a null string.
  const StripCase cases[] = {
      {u"ns0001:ON", S_OK, u"ON"},
      {u"ON", S_OK, u"ON"},
      {u"qxdm:ON", S_OK, u"qxdm:ON"},  // not this ticket's devmode prefix
      {u"Xns0001:Y", S_OK, u"XY"},
      {u"ns0001:ns0001:A", S_OK, u"ns0001:A"},
      {u"ns0001:", S_OK, nullptr},
      {u"", E_INVALIDARG, nullptr},
      {nullptr, E_INVALIDARG, nullptr},
  };
  RunStrips(ticket, &CTicketDocument::StripDevmodePrefix, cases, std::size(cases));
  EXPECT_EQ(ticket.StripDevmodePrefix(nullptr), E_POINTER);
}

TEST_F(QNameTextTest, StripQNamePrefixRemovesUpToTheFirstColon) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u""));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // Everything up to and including the first colon goes, whatever the prefix: "a:b:c" keeps "b:c",
  // a leading colon leaves "x", and nothing after the colon gives null.
  const StripCase cases[] = {
      {u"psk:ISOA4", S_OK, u"ISOA4"},
      {u"ISOA4", S_OK, u"ISOA4"},
      {u"a:b:c", S_OK, u"b:c"},
      {u":x", S_OK, u"x"},
      {u"x:", S_OK, nullptr},
      {u"", E_INVALIDARG, nullptr},
  };
  RunStrips(ticket, &CTicketDocument::StripQNamePrefix, cases, std::size(cases));
}

struct ClassifyCase {
  const char16_t* qname;
  HRESULT expected;
  TicketNamespaceKind kind;
};

void RunClassify(CTicketDocument& ticket, const ClassifyCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    // Starts at -1 so a kind that is never written cannot match the expected one by chance; the
    // kind is checked only for successful cases.
    TicketNamespaceKind kind = static_cast<TicketNamespaceKind>(-1);
    EXPECT_EQ(ticket.ClassifyQName(cases[i].qname, &kind), cases[i].expected);
    if (SUCCEEDED(cases[i].expected)) {
      EXPECT_EQ(kind, cases[i].kind);
    }
  }
}

TEST_F(QNameTextTest, ClassifyQNameTriesFrameworkKeywordsDevmodeAndPrivateInOrder) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u""));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // Unknown prefixes such as "other:" and names with no prefix fall back to NsKeywords, and "psfX"
  // is not framework because the prefix compared is "psf:" with its colon.
  const ClassifyCase cases[] = {
      {u"psf:Feature", S_OK, NsFramework},
      {u"psk:ISOA4", S_OK, NsKeywords},
      {u"qxdm:A3Wide", S_OK, NsDevmode},
      {u"qx:Thing", S_OK, NsPrivateKeywords},
      {u"other:Thing", S_OK, NsKeywords},
      {u"psfX", S_OK, NsKeywords},  // a prefix includes its colon
      {u"ISOA4", S_OK, NsKeywords},
      {u"", E_INVALIDARG, NsKeywords},
      {nullptr, E_INVALIDARG, NsKeywords},
  };
  RunClassify(ticket, cases, std::size(cases));
  EXPECT_EQ(ticket.ClassifyQName(u"psk:ISOA4", nullptr), E_POINTER);
}

TEST_F(QNameTextTest, WithoutAKeywordsDeclarationEveryNonFrameworkNameCountsAsKeywords) {
  // The keywords prefix is then empty, and an empty prefix matches every
  // name before the devmode and private prefixes are tried.
  CComPtr<IXMLDOMDocument2> dom = Parse(u"<psf:PrintTicket xmlns:psf=\"" +
                                        std::u16string(kFrameworkNamespaceUri) + u"\"/>");
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // Construction still declares qxdm and qx on this root, as the framework-only discovery case
  // shows, yet names under them classify as keywords.
  const ClassifyCase cases[] = {
      {u"psf:Feature", S_OK, NsFramework},
      {u"qxdm:A3Wide", S_OK, NsKeywords},
      {u"qx:Thing", S_OK, NsKeywords},
  };
  RunClassify(ticket, cases, std::size(cases));
}

}  // namespace
