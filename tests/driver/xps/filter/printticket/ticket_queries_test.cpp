// Keyword queries: options by name and by OptionName value, sub-features at
// any depth, scored property values written directly or by reference, and
// their integer form. Every case runs on the ticket as written and on the
// same ticket under numbered prefixes.

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/printticket/ticket_document.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// Each feature here answers one row of kCases. ValueFirst puts an OptionName value before a named
// option. Outer nests features both inside its option and directly. Values holds one option with
// every kind of scored property. The angle parameter is initialised twice, 30 then 99, so the Ref
// rows show which one is taken. EmptyParameter gives RefToEmpty an empty value.
const char16_t kQueryTicket[] = uR"(
  <psf:Feature name="qxdm:ByName"><psf:Option name="qxdm:ON"/></psf:Feature>
  <psf:Feature name="qxdm:ByOptionName">
    <psf:ScoredProperty name="qxdm:OptionName">
      <psf:Value xsi:type="xsd:string">qxdm:Dark</psf:Value>
    </psf:ScoredProperty>
  </psf:Feature>
  <psf:Feature name="qxdm:ValueFirst">
    <psf:ScoredProperty name="qxdm:OptionName"><psf:Value>First</psf:Value></psf:ScoredProperty>
    <psf:Option name="qxdm:Second"/>
  </psf:Feature>
  <psf:Feature name="qxdm:Foreign"><psf:Option name="psk:Collated"/></psf:Feature>
  <psf:Feature name="qxdm:PrefixInside"><psf:Option name="Xqxdm:Y"/></psf:Feature>
  <psf:Feature name="qxdm:EmptyOption"><psf:Option name=""/></psf:Feature>
  <psf:Feature name="qxdm:Outer">
    <psf:Option name="qxdm:ON">
      <psf:Feature name="qxdm:InOption"><psf:Option name="qxdm:Circle"/></psf:Feature>
    </psf:Option>
    <psf:Feature name="qxdm:Middle">
      <psf:Option name="qxdm:M"/>
      <psf:Feature name="qxdm:Deep"><psf:Option name="qxdm:Deepest"/></psf:Feature>
    </psf:Feature>
    <psf:Feature name="qxdm:ValueForm">
      <psf:ScoredProperty name="qxdm:OptionName"><psf:Value>ON</psf:Value></psf:ScoredProperty>
    </psf:Feature>
  </psf:Feature>
  <psf:Feature name="qxdm:Values">
    <psf:Option>
      <psf:ScoredProperty name="qxdm:Direct"><psf:Value xsi:type="xsd:integer">-45</psf:Value></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Empty"><psf:Value xsi:type="xsd:string"></psf:Value></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Ref"><psf:ParameterRef name="qxdm:PageQXdmWatermarkAngle"/></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:RefToEmpty"><psf:ParameterRef name="qxdm:EmptyParameter"/></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Dangling"><psf:ParameterRef name="qxdm:Missing"/></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:OtherPrefix"><psf:ParameterRef name="psk:PageQXdmWatermarkAngle"/></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Unnamed"><psf:ParameterRef/></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Nothing"/>
      <psf:ScoredProperty name="qxdm:Units"><psf:Value>12pt</psf:Value></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Word"><psf:Value>abc</psf:Value></psf:ScoredProperty>
      <psf:ScoredProperty name="qxdm:Spaced"><psf:Value>  Draft &amp; copy </psf:Value></psf:ScoredProperty>
    </psf:Option>
  </psf:Feature>
  <psf:ParameterInit name="qxdm:PageQXdmWatermarkAngle">
    <psf:Value xsi:type="xsd:integer">30</psf:Value>
  </psf:ParameterInit>
  <psf:ParameterInit name="qxdm:PageQXdmWatermarkAngle">
    <psf:Value xsi:type="xsd:integer">99</psf:Value>
  </psf:ParameterInit>
  <psf:ParameterInit name="qxdm:EmptyParameter"><psf:Value xsi:type="xsd:string"/></psf:ParameterInit>
)";

// Picks which CTicketDocument getter RunCase calls. Int is the only form that answers through a
// LONG; the other three answer through a BSTR.
enum class Query { Option, SubOption, Value, Int };

struct Case {
  Query query;
  const char16_t* feature;
  const char16_t* second;  // sub-feature or scored property
  // Compared for equality with the call's result. Whether it is a success code also decides which
  // checks RunCase makes on the out value.
  HRESULT expected;
  const char16_t* text;    // Option, SubOption, Value: expected string (null: none)
  LONG number;             // Int
};

// The result the rows expect when a feature, sub-feature, property or referenced parameter is
// absent. It is kept apart from E_INVALIDARG, which the rows expect for an empty keyword or an
// empty option name.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Worked expectations: "Xqxdm:Y" answers "XY", and ValueFirst answers "First", taken from the
// OptionName value written before the option. Ref answers 30, not 99. Int turns "12pt" into 12,
// and "abc" or an empty value into 0 with S_OK. Rows name features without the qxdm: prefix, while
// Foreign keeps its psk: prefix in the answer.
const Case kCases[] = {
    {Query::Option, u"ByName", nullptr, S_OK, u"ON", 0},
    {Query::Option, u"ByOptionName", nullptr, S_OK, u"Dark", 0},
    {Query::Option, u"ValueFirst", nullptr, S_OK, u"First", 0},  // first in document order
    {Query::Option, u"Foreign", nullptr, S_OK, u"psk:Collated", 0},
    {Query::Option, u"PrefixInside", nullptr, S_OK, u"XY", 0},
    {Query::Option, u"EmptyOption", nullptr, E_INVALIDARG, nullptr, 0},
    {Query::Option, u"Outer", nullptr, S_OK, u"ON", 0},
    {Query::Option, u"Deep", nullptr, S_OK, u"Deepest", 0},  // a feature anywhere
    {Query::Option, u"Missing", nullptr, kNotFound, nullptr, 0},
    {Query::Option, u"", nullptr, E_INVALIDARG, nullptr, 0},

    {Query::SubOption, u"Outer", u"InOption", S_OK, u"Circle", 0},
    {Query::SubOption, u"Outer", u"Middle", S_OK, u"M", 0},
    {Query::SubOption, u"Outer", u"Deep", S_OK, u"Deepest", 0},
    {Query::SubOption, u"Outer", u"ValueForm", kNotFound, nullptr, 0},  // only a name attribute counts
    {Query::SubOption, u"Outer", u"Missing", kNotFound, nullptr, 0},
    {Query::SubOption, u"ByName", u"Deep", kNotFound, nullptr, 0},
    {Query::SubOption, u"", u"Deep", E_INVALIDARG, nullptr, 0},
    {Query::SubOption, u"Outer", u"", E_INVALIDARG, nullptr, 0},

    {Query::Value, u"Values", u"Direct", S_OK, u"-45", 0},
    {Query::Value, u"Values", u"Empty", S_OK, nullptr, 0},
    {Query::Value, u"Values", u"Ref", S_OK, u"30", 0},  // the first ParameterInit of that name
    {Query::Value, u"Values", u"RefToEmpty", S_OK, nullptr, 0},
    {Query::Value, u"Values", u"Dangling", kNotFound, nullptr, 0},
    {Query::Value, u"Values", u"OtherPrefix", kNotFound, nullptr, 0},
    {Query::Value, u"Values", u"Unnamed", kNotFound, nullptr, 0},
    {Query::Value, u"Values", u"Nothing", kNotFound, nullptr, 0},
    {Query::Value, u"Values", u"Spaced", S_OK, u"  Draft & copy ", 0},
    {Query::Value, u"Missing", u"Direct", kNotFound, nullptr, 0},
    {Query::Value, u"Values", u"", E_INVALIDARG, nullptr, 0},
    {Query::Value, u"", u"Direct", E_INVALIDARG, nullptr, 0},

    {Query::Int, u"Values", u"Direct", S_OK, nullptr, -45},
    {Query::Int, u"Values", u"Empty", S_OK, nullptr, 0},
    {Query::Int, u"Values", u"Ref", S_OK, nullptr, 30},
    {Query::Int, u"Values", u"Units", S_OK, nullptr, 12},
    {Query::Int, u"Values", u"Word", S_OK, nullptr, 0},
    {Query::Int, u"Values", u"Dangling", kNotFound, nullptr, 0},
};

// No Int row expects 777, so an integer query that fails but still writes its out value is caught.
constexpr LONG kUntouched = 777;

// Runs one query; the string out starts with a sentinel to show what the
// query does with it on failure.
void RunCase(CTicketDocument& ticket, const Case& c, bool numbered) {
  // The sentinel is a real allocated string, so comparing its address after the call tells an out
  // value that was left alone from one that was replaced or cleared.
  BSTR sentinel = SysAllocString(u"sentinel");
  BSTR out = sentinel;
  LONG number = kUntouched;
  // No row expects E_UNEXPECTED, so a Query value the switch does not handle fails the result
  // check.
  HRESULT hr = E_UNEXPECTED;
  switch (c.query) {
    case Query::Option: hr = ticket.GetFeatureOption(c.feature, &out); break;
    case Query::SubOption: hr = ticket.GetSubFeatureOption(c.feature, c.second, &out); break;
    case Query::Value: hr = ticket.GetScoredPropertyValue(c.feature, c.second, &out); break;
    case Query::Int: hr = ticket.GetScoredPropertyInt(c.feature, c.second, &number); break;
  }
  EXPECT_EQ(hr, c.expected);
  if (c.query == Query::Int) {
    // On success the number must equal the row's number; on failure it must still hold kUntouched.
    EXPECT_EQ(number, SUCCEEDED(c.expected) ? c.number : kUntouched);
  } else if (SUCCEEDED(c.expected)) {
    // A null text in the row stands for an empty answer. It is checked twice: here as empty text,
    // and below as a null BSTR.
    const std::u16string expected = c.text ? std::u16string(c.text) : std::u16string();
    // The expectation goes through the same WithNumberedPrefixes call as the ticket, so one row
    // serves both test parameters.
    EXPECT_EQ(Text(out), numbered ? WithNumberedPrefixes(expected) : expected);
    if (!c.text) {
      EXPECT_EQ(out, nullptr) << "an empty value is a null string";
    }
  } else if (c.query == Query::Option) {
    EXPECT_EQ(out, sentinel) << "GetFeatureOption leaves the out string alone on failure";
  } else {
    EXPECT_EQ(out, nullptr) << "the out string is cleared first";
  }
  // If out still equals sentinel, the query did not replace it, and freeing both would free the
  // same string twice.
  if (out != sentinel) SysFreeString(out);
  SysFreeString(sentinel);
}

// The bool parameter chooses between the ticket as written (false) and the ticket rewritten with
// numbered prefixes (true).
class TicketQueriesTest : public TicketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TicketQueriesTest, AnswersEveryQueryForm) {
  const bool numbered = GetParam();
  const std::u16string xml = TicketText(kQueryTicket);
  // The prefix rewriting is applied after TicketText, to the whole ticket text.
  CComPtr<IXMLDOMDocument2> dom = Parse(numbered ? WithNumberedPrefixes(xml) : xml);
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  for (const Case& c : kCases) {
    // Rows have no names, so the trace gives the row's zero-based index in kCases.
    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
    RunCase(ticket, c, numbered);
  }
}

INSTANTIATE_TEST_SUITE_P(Prefixes, TicketQueriesTest, ::testing::Values(false, true),
                         PrefixVariantName);

class TicketQueryEdgesTest : public TicketTest {};

// Parse gets true as its second argument here, unlike the other tests in this file. The angle's
// ParameterInit spans indented lines, and its value must still read exactly "30".
TEST_F(TicketQueryEdgesTest, ParameterValueIgnoresTheIndentationOfAPreservedTicket) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(kQueryTicket), true);
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  CSysString value;
  ASSERT_EQ(ticket.GetScoredPropertyValue(u"Values", u"Ref", value.Out()), S_OK);
  EXPECT_EQ(Text(value.Get()), u"30");
}

// Every keyword here names an entry that exists, so E_POINTER can only come from the null out
// argument, for each of the five entry points.
TEST_F(TicketQueryEdgesTest, NullOutArgumentsAreRefused) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(kQueryTicket));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  EXPECT_EQ(ticket.GetFeatureOption(u"ByName", nullptr), E_POINTER);
  EXPECT_EQ(ticket.GetSubFeatureOption(u"Outer", u"Middle", nullptr), E_POINTER);
  EXPECT_EQ(ticket.GetScoredPropertyValue(u"Values", u"Direct", nullptr), E_POINTER);
  EXPECT_EQ(ticket.GetScoredPropertyInt(u"Values", u"Direct", nullptr), E_POINTER);
  EXPECT_EQ(ticket.ResolveValue(u"//psf:ScoredProperty", nullptr), E_POINTER);
}

TEST_F(TicketQueryEdgesTest, AnExpressionThatDoesNotCompileFailsWithoutAnAnswer) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(kQueryTicket));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  CSysString value;
  // The expression has one closing bracket too many, so it cannot compile. The test expects a
  // failure other than the not-found code, and no string in the out value.
  const HRESULT hr = ticket.ResolveValue(u"//psf:Feature[@name = \"qxdm:Values\"]]", value.Out());
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(hr, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(value.Get(), nullptr);
}

// A keyword is compared as text: quotes in it cannot reach into the
// expression and select another feature.
TEST_F(TicketQueryEdgesTest, AKeywordHoldingQuotesIsOnlyAName) {
  // The appended feature's name holds a double quote, written as &quot; in the XML, and its only
  // property, Direct, holds 7.
  CComPtr<IXMLDOMDocument2> dom =
      Parse(TicketText(std::u16string(kQueryTicket) +
                       u"<psf:Feature name=\"qxdm:Say&quot;Hi\"><psf:Option><psf:ScoredProperty name=\"qxdm:Direct\">"
                       u"<psf:Value>7</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>"));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  CSysString value;
  // This keyword closes the predicate and appends a union with the Values feature. Read as XPath
  // it would find Values and answer -45, so a not-found result shows it is compared as one name.
  EXPECT_EQ(ticket.GetScoredPropertyValue(u"Values\"] | //psf:Feature[@name = \"qxdm:Values", u"Direct",
                                          value.Out()),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(value.Get(), nullptr);
  // The real name with a quote still resolves, so the quote is matched literally rather than
  // refused.
  ASSERT_EQ(ticket.GetScoredPropertyValue(u"Say\"Hi", u"Direct", value.Out()), S_OK);
  EXPECT_EQ(Text(value.Get()), u"7");
}

}  // namespace
