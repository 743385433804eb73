// Namespace reconciliation: the declarations on both roots and the names the
// delta's Print Schema elements carry as text, after ReconcileNamespaces.

#include "driver/xps/filter/printticket/merge_namespaces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::ElementsAreArray;

// kFramework binds psf to the framework namespace, which every Ticket root needs because Ticket
// always writes psf:PrintTicket. kSchemas binds xsi and xsd, which Value's xsi:type attribute and
// its QName texts rely on.
const std::u16string kFramework = Declaration(u"psf", kFrameworkNamespaceUri);
const std::u16string kSchemas = Declaration(u"xsi", kSchemaInstanceNamespaceUri) + Declaration(u"xsd", kSchemaNamespaceUri);

// Ticket pastes declarations straight after the element name and before version, adding no
// separator of its own. It always names the root psf:PrintTicket, so a ticket built here only
// parses when declarations binds psf.
std::u16string Ticket(const std::u16string& declarations, const std::u16string& body = u"") {
  return u"<psf:PrintTicket" + declarations + u" version=\"1\">" + body + u"</psf:PrintTicket>";
}

// The name is stored as attribute text, so the parser never checks its prefix. Those texts are
// what ReconcileNamespaces has to rewrite by hand.
std::u16string Feature(const std::u16string& name, const std::u16string& inner = u"") {
  return u"<psf:Feature name=\"" + name + u"\">" + inner + u"</psf:Feature>";
}

// Every Value sits in a ScoredProperty named psk:V, so the psk written here keeps working only
// where base and delta already agree on psk. The type becomes xsi:type and the text becomes the
// element's content, and Outline shows both.
std::u16string Value(const std::u16string& type, const std::u16string& text) {
  return u"<psf:ScoredProperty name=\"psk:V\"><psf:Value xsi:type=\"" + type + u"\">" + text +
         u"</psf:Value></psf:ScoredProperty>";
}

// baseDeclarations and deltaDeclarations use the Declarations form, prefix=role in the root's
// attribute order. baseOutline and deltaOutline use the Outline form of each root after
// reconciliation.
struct ReconcileCase {
  const char* name;
  std::u16string base;
  std::u16string delta;
  std::vector<std::u16string> baseDeclarations;
  std::vector<std::u16string> deltaDeclarations;
  std::u16string baseOutline;
  std::u16string deltaOutline;
};

class ReconcileTest : public MergeTest, public ::testing::WithParamInterface<ReconcileCase> {};

// Both documents are changed in place, so each one is checked on its declarations, on its outline
// and on whether it still serialises.
TEST_P(ReconcileTest, BringsTheDeltaInLineWithTheBase) {
  const ReconcileCase& test = GetParam();
  CComPtr<IXMLDOMDocument2> base = Parse(test.base);
  CComPtr<IXMLDOMDocument2> delta = Parse(test.delta);
  // Both fixtures must parse first, so that a malformed fixture is reported here and not as a
  // wrong reconciliation result.
  ASSERT_TRUE(base && delta);

  ASSERT_EQ(ReconcileNamespaces(base, delta), S_OK);

  // ElementsAreArray also checks order. In the first case the delta's ns0000 declaration is
  // removed and psk is added after xsd, which gives psf, xsi, xsd, psk.
  EXPECT_THAT(Declarations(base), ElementsAreArray(test.baseDeclarations));
  EXPECT_THAT(Declarations(delta), ElementsAreArray(test.deltaDeclarations));
  // Outline shows element names and the texts of name and type attributes, so a prefix left
  // unrenamed in an attribute or in a QName text shows up here.
  EXPECT_EQ(Outline(Root(base)), test.baseOutline);
  EXPECT_EQ(Outline(Root(delta)), test.deltaOutline);
  // Whatever was renamed, both documents still serialise to XML that parses.
  EXPECT_TRUE(ParseBytes(Utf8(Xml(base))));
  EXPECT_TRUE(ParseBytes(Utf8(Xml(delta))));
}

// kPsk binds psk to the keywords namespace. In the first case the base binds keywords to psk and
// the delta binds them to ns0000, so each ns0000: that leads a Feature or Option name, or the text
// of an xsd:QName Value, becomes psk:. The second case shows two more rules. The text of an
// xsd:string Value keeps foo:. Where the base already uses foo for another namespace, the delta's
// namespace moves to a fresh ns0000 that is declared on both roots.
const std::u16string kPsk = Declaration(u"psk", kKeywordsNamespaceUri);

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    ::testing::Values(
        ReconcileCase{"SharedNamespaceTakesTheBasesPrefix",
                      Ticket(kFramework + kPsk + kSchemas),
                      Ticket(kFramework + Declaration(u"ns0000", kKeywordsNamespaceUri) + kSchemas,
                             Feature(u"ns0000:JobCopies", u"<psf:Option name=\"ns0000:One\">" +
                                                              Value(u"xsd:QName", u"ns0000:Thing") + u"</psf:Option>")),
                      {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD"},
                      {u"psf=FW", u"xsi=XSI", u"xsd=XSD", u"psk=PSK"},
                      u"psf:PrintTicket",
                      u"psf:PrintTicket{psf:Feature[psk:JobCopies]{psf:Option[psk:One]{psf:ScoredProperty[psk:V]{"
                      u"psf:Value(xsi:type=xsd:QName)=psk:Thing}}}}"},
        ReconcileCase{
            "ClashingPrefixMovesToAFreshOneDeclaredOnBoth",
            Ticket(kFramework + kPsk + kSchemas + Declaration(u"foo", u"urn:b")),
            Ticket(kFramework + kPsk + kSchemas + Declaration(u"foo", u"urn:a"),
                   Feature(u"foo:Thing", Value(u"xsd:QName", u"foo:Thing") + Value(u"xsd:string", u"foo:Thing"))),
            {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"foo=urn:b", u"ns0000=urn:a"},
            {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"ns0000=urn:a"},
            u"psf:PrintTicket",
            u"psf:PrintTicket{psf:Feature[ns0000:Thing]{psf:ScoredProperty[psk:V]{psf:Value(xsi:type=xsd:QName)="
            u"ns0000:Thing} psf:ScoredProperty[psk:V]{psf:Value(xsi:type=xsd:string)=foo:Thing}}}"},
        ReconcileCase{// A rename of a: must not touch the same letters inside psa:.
                      "OnlyTheLeadingPrefixOfANameIsRenamed",
                      Ticket(kFramework + Declaration(u"b", u"urn:x") + Declaration(u"psb", u"urn:z")),
                      Ticket(kFramework + Declaration(u"a", u"urn:x") + Declaration(u"psa", u"urn:y"),
                             Feature(u"a:One") + Feature(u"psa:Thing")),
                      {u"psf=FW", u"b=urn:x", u"psb=urn:z", u"psa=urn:y"},
                      {u"psf=FW", u"psa=urn:y", u"b=urn:x"},
                      u"psf:PrintTicket",
                      u"psf:PrintTicket{psf:Feature[b:One] psf:Feature[psa:Thing]}"},
        ReconcileCase{// Two tickets numbering the same two namespaces the other way
                      // round: each name must end under the prefix of its own
                      // namespace, not both under one.
                      "SwappedPrefixesKeepTheirNamespacesApart",
                      Ticket(kFramework + Declaration(u"ns0000", kKeywordsNamespaceUri) + Declaration(u"ns0001", u"urn:x")),
                      Ticket(kFramework + Declaration(u"ns0001", kKeywordsNamespaceUri) + Declaration(u"ns0000", u"urn:x"),
                             Feature(u"ns0001:JobCopies") + Feature(u"ns0000:Other")),
                      {u"psf=FW", u"ns0000=PSK", u"ns0001=urn:x"},
                      {u"psf=FW", u"ns0000=PSK", u"ns0001=urn:x"},
                      u"psf:PrintTicket",
                      u"psf:PrintTicket{psf:Feature[ns0000:JobCopies] psf:Feature[ns0001:Other]}"},
        ReconcileCase{// The names the walk copies from the delta must keep their
                      // meaning in the base.
                      "NamespaceOnlyTheDeltaDeclaresIsDeclaredOnTheBase",
                      Ticket(kFramework + kPsk),
                      u"<ns0000:PrintTicket" + Declaration(u"ns0000", kFrameworkNamespaceUri) +
                          Declaration(u"ns0001", kPrivateDevmodeNamespaceUri) +
                          u"><ns0000:Feature name=\"ns0001:PageQXdmWatermark\"/></ns0000:PrintTicket>",
                      {u"psf=FW", u"psk=PSK", u"ns0001=DM"},
                      {u"ns0000=FW", u"ns0001=DM"},
                      u"psf:PrintTicket",
                      u"ns0000:PrintTicket{ns0000:Feature[ns0001:PageQXdmWatermark]}"},
        ReconcileCase{// A ticket without the private namespaces that uses qx for
                      // something else gives qx up, so that the private keyword
                      // namespace can be declared under it later.
                      "CanonicalPrefixIsFreedWhenThePrivateNamespacesAreMissing",
                      Ticket(kFramework + Declaration(u"qx", u"urn:other"), Feature(u"qx:Thing")),
                      Ticket(kFramework),
                      {u"psf=FW", u"ns0000=urn:other"},
                      {u"psf=FW"},
                      u"psf:PrintTicket{psf:Feature[ns0000:Thing]}",
                      u"psf:PrintTicket"},
        ReconcileCase{// Only the devmode namespace is missing, and its canonical prefix
                      // holds the private keywords: they move, and keep working.
                      "OnlyTheMissingPrivateNamespacesPrefixIsFreed",
                      Ticket(kFramework + Declaration(u"qxdm", kPrivateKeywordsNamespaceUri), Feature(u"qxdm:Thing")),
                      Ticket(kFramework + Declaration(u"qx", kPrivateKeywordsNamespaceUri), Feature(u"qx:Thing")),
                      {u"psf=FW", u"ns0000=QX"},
                      {u"psf=FW", u"ns0000=QX"},
                      u"psf:PrintTicket{psf:Feature[ns0000:Thing]}",
                      u"psf:PrintTicket{psf:Feature[ns0000:Thing]}"},
        ReconcileCase{// The delta's elements hold psk for the framework, so its root
                      // cannot rebind it; its names take the base's psk as text.
                      "KeywordsMoveAsTextOntoThePrefixTheDeltaGivesTheFramework",
                      Ticket(kFramework + kPsk),
                      u"<psk:PrintTicket" + Declaration(u"psk", kFrameworkNamespaceUri) +
                          Declaration(u"ns0000", kKeywordsNamespaceUri) +
                          u"><psk:Feature name=\"ns0000:JobCopies\"/></psk:PrintTicket>",
                      {u"psf=FW", u"psk=PSK"},
                      {u"psk=FW"},
                      u"psf:PrintTicket",
                      u"psk:PrintTicket{psk:Feature[psk:JobCopies]}"},
        ReconcileCase{"TypeAttributeAndQNamesTakeTheBasesSchemaPrefixes",
                      Ticket(kFramework + kPsk + Declaration(u"inst", kSchemaInstanceNamespaceUri) +
                             Declaration(u"s", kSchemaNamespaceUri)),
                      Ticket(kFramework + kPsk + kSchemas,
                             Feature(u"psk:F", Value(u"xsd:integer", u"5") + Value(u"xsd:QName", u"xsd:integer"))),
                      {u"psf=FW", u"psk=PSK", u"inst=XSI", u"s=XSD"},
                      {u"psf=FW", u"psk=PSK", u"inst=XSI", u"s=XSD"},
                      u"psf:PrintTicket",
                      u"psf:PrintTicket{psf:Feature[psk:F]{psf:ScoredProperty[psk:V]{psf:Value(inst:type=s:integer)=5} "
                      u"psf:ScoredProperty[psk:V]{psf:Value(inst:type=s:QName)=s:integer}}}"}),
    CaseName());

// Each case pairs a usable ticket with one that parses but that ReconcileNamespaces must refuse.
struct RootCase {
  const char* name;
  std::u16string base;
  std::u16string delta;
};

class ReconcileRootTest : public MergeTest, public ::testing::WithParamInterface<RootCase> {};

// Only the returned code is checked. ReconcileNamespaces must refuse three kinds of root: a
// PrintTicket root prefixed qx or qxdm, even when that prefix is bound to the framework namespace;
// a root in the default namespace; and a root with another local name.
TEST_P(ReconcileRootTest, RefusesATicketWithoutAUsableRoot) {
  CComPtr<IXMLDOMDocument2> base = Parse(GetParam().base);
  CComPtr<IXMLDOMDocument2> delta = Parse(GetParam().delta);
  // Because both documents must parse, an E_FAIL can only come from the root checks and not from
  // malformed text.
  ASSERT_TRUE(base && delta);
  EXPECT_EQ(ReconcileNamespaces(base, delta), E_FAIL);
}

// kPlain names psk:F without declaring psk. The prefix is only attribute text, so the ticket still
// parses, and it serves as the usable half of each pair.
const std::u16string kPlain = Ticket(kFramework, Feature(u"psk:F"));

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileRootTest,
    ::testing::Values(
        RootCase{"BaseWrittenWithQx", u"<qx:PrintTicket" + Declaration(u"qx", kFrameworkNamespaceUri) + u"/>", kPlain},
        RootCase{"DeltaWrittenWithQxdm", kPlain,
                 u"<qxdm:PrintTicket" + Declaration(u"qxdm", kFrameworkNamespaceUri) + u"/>"},
        RootCase{"UnprefixedRoot", kPlain, u"<PrintTicket xmlns=\"" + std::u16string(kFrameworkNamespaceUri) + u"\"/>"},
        RootCase{"NoPrintTicketAtAll", u"<psf:JobTicket" + kFramework + u"/>", kPlain}),
    CaseName());

// FindTicketRoot has to skip the XML declaration, the comment and the processing instruction that
// come before the ticket element.
TEST_F(MergeTest, RootIsFoundPastCommentsAndInstructions) {
  CComPtr<IXMLDOMDocument2> dom =
      Parse(u"<?xml version=\"1.0\"?><!-- a ticket --><?app note?>" + Ticket(kFramework, Feature(u"psk:F")));
  ASSERT_TRUE(dom);
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(FindTicketRoot(dom, &root), S_OK);
  // The outline shows that the element found is the ticket itself, with its feature below it.
  EXPECT_EQ(Outline(CComPtr<IXMLDOMNode>(root.Get())), u"psf:PrintTicket{psf:Feature[psk:F]}");
}

}  // namespace
