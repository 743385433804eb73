// Construction of a ticket document (namespace discovery and the private
// declarations) and the DOM operations the queries build on.

#include "driver/xps/filter/printticket/ticket_document.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_values.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// An empty prefix writes a default-namespace declaration, xmlns="uri"; any other prefix gives
// xmlns:prefix="uri".
std::u16string Declare(const char16_t* prefix, const WCHAR* uri) {
  std::u16string text = u" xmlns";
  if (*prefix) text += std::u16string(u":") + prefix;
  return text + u"=\"" + uri + u"\"";
}

const std::u16string kFw = kFrameworkNamespaceUri;
const std::u16string kDevmode = kPrivateDevmodeNamespaceUri;
const std::u16string kPrivate = kPrivateKeywordsNamespaceUri;

// The six prefixes a ticket reports after construction, each with its colon, or empty when not
// declared.
struct Prefixes {
  std::u16string framework;
  std::u16string devmode;
  std::u16string schemaInstance;
  std::u16string schema;
  std::u16string privateKeywords;
  std::u16string keywords;
};

struct DiscoveryCase {
  const char* name;
  std::u16string xml;
  HRESULT expected;
  Prefixes prefixes;  // when construction succeeds
  // How many xmlns: declarations construction should add to the root.
  int addedDeclarations;
};

// The constructor throws CXDException on a ticket it refuses; this returns that exception's
// HRESULT, or S_OK with the six prefixes.
HRESULT Construct(IXMLDOMDocument2* dom, Prefixes* found) {
  try {
    CPrintTicketDocument ticket(dom);
    *found = {ticket.FrameworkPrefix(), ticket.DevmodePrefix(), ticket.SchemaInstancePrefix(),
              ticket.SchemaPrefix(),    ticket.PrivatePrefix(), ticket.KeywordsPrefix()};
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// Counts occurrences, resuming one code unit after each match, so overlapping matches count too.
std::size_t Count(const std::u16string& text, std::u16string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TicketDocumentTest : public TicketTest {};

TEST_F(TicketDocumentTest, DiscoversTheTicketsOwnPrefixesAndDeclaresMissingPrivateOnes) {
  const std::u16string feature = u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>";
  // Prefixes follow the root's declarations: numbered tickets leave xsi and xsd alone, a private
  // namespace declared as "tes" is kept, and a missing devmode or private namespace is added under
  // qxdm or qx. Refused: the framework as default namespace, a root in no namespace or of another
  // name, and the framework URI first held by a plain attribute.
  const DiscoveryCase cases[] = {
      {"standard prefixes", TicketText(feature), S_OK, {u"psf:", u"qxdm:", u"xsi:", u"xsd:", u"qx:", u"psk:"}, 0},
      {"numbered prefixes", WithNumberedPrefixes(TicketText(feature)), S_OK,
       {u"ns0000:", u"ns0001:", u"xsi:", u"xsd:", u"ns0003:", u"ns0002:"}, 0},
      {"no private namespaces", TicketText(feature, PublicDeclarations()), S_OK,
       {u"psf:", u"qxdm:", u"xsi:", u"xsd:", u"qx:", u"psk:"}, 2},
      {"devmode namespace missing",
       TicketText(feature, PublicDeclarations() + Declare(u"tes", kPrivateKeywordsNamespaceUri)), S_OK,
       {u"psf:", u"qxdm:", u"xsi:", u"xsd:", u"tes:", u"psk:"}, 1},
      {"only the framework declared",
       u"<psf:PrintTicket" + Declare(u"psf", kFrameworkNamespaceUri) + u"/>", S_OK,
       {u"psf:", u"qxdm:", u"", u"", u"qx:", u""}, 2},
      {"framework as the default namespace",
       u"<PrintTicket" + Declare(u"", kFrameworkNamespaceUri) + StandardDeclarations().substr(
           StandardDeclarations().find(u" xmlns:psk")) + u"/>",
       E_FAIL, {}, 0},
      {"root in no namespace", u"<PrintTicket" + StandardDeclarations() + u"/>", E_FAIL, {}, 0},
      {"root of another name", u"<psf:PrintCapabilities" + StandardDeclarations() + u"/>", E_FAIL, {}, 0},
      {"framework URI first held by an ordinary attribute",
       u"<psf:PrintTicket note=\"" + kFw + u"\"" + StandardDeclarations() + u"/>", E_FAIL, {}, 0},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<IXMLDOMDocument2> dom = Parse(c.xml);
    ASSERT_TRUE(dom);
    // Serialised before construction, so a refusal can be shown to leave the DOM untouched and a
    // success to add only the counted declarations.
    const std::u16string before = Xml(dom);
    Prefixes found;
    ASSERT_EQ(Construct(dom, &found), c.expected);
    const std::u16string after = Xml(dom);
    if (FAILED(c.expected)) {
      EXPECT_EQ(after, before) << "a refused ticket is left as it was";
      continue;
    }
    EXPECT_EQ(found.framework, c.prefixes.framework);
    EXPECT_EQ(found.devmode, c.prefixes.devmode);
    EXPECT_EQ(found.schemaInstance, c.prefixes.schemaInstance);
    EXPECT_EQ(found.schema, c.prefixes.schema);
    EXPECT_EQ(found.privateKeywords, c.prefixes.privateKeywords);
    EXPECT_EQ(found.keywords, c.prefixes.keywords);
    EXPECT_EQ(Count(after, u"xmlns:") - Count(before, u"xmlns:"), std::size_t(c.addedDeclarations));
    // Added declarations use fixed prefixes: with one added it is the devmode namespace under
    // qxdm, and with two the private keywords under qx as well.
    if (c.addedDeclarations > 0) {
      EXPECT_EQ(Count(after, u"xmlns:qxdm=\"" + kDevmode + u"\""), 1u);
    }
    if (c.addedDeclarations > 1) {
      EXPECT_EQ(Count(after, u"xmlns:qx=\"" + kPrivate + u"\""), 1u);
    }
  }
}

TEST_F(TicketDocumentTest, AddedDeclarationsSurviveAReparseAndAreNotAddedTwice) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u"", PublicDeclarations()));
  ASSERT_TRUE(dom);
  { CPrintTicketDocument first(dom); }
  CComPtr<IXMLDOMDocument2> again = Parse(Xml(dom));
  ASSERT_TRUE(again);
  const std::u16string before = Xml(again);
  CPrintTicketDocument second(again);
  EXPECT_EQ(Text(second.PrivatePrefix()), u"qx:");
  EXPECT_EQ(Text(second.DevmodePrefix()), u"qxdm:");
  // Nothing is declared a second time, so the serialised XML is unchanged.
  EXPECT_EQ(Xml(again), before);
}

TEST_F(TicketDocumentTest, NullDocumentIsPending) {
  Prefixes found;
  // A null document comes back as E_PENDING through the thrown exception.
  EXPECT_EQ(Construct(nullptr, &found), E_PENDING);
}

TEST_F(TicketDocumentTest, FindsAndDeclaresNamespacesAfterConstructionUnderTheTicketsOwnPrefix) {
  CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(u"")));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);

  CSysString prefix;
  // Prefixes come back with their colon, under the ticket's own numbered name.
  EXPECT_EQ(ticket.FindNamespacePrefix(kKeywordsNamespaceUri, prefix.Out()), S_OK);
  EXPECT_EQ(Text(prefix.Get()), u"ns0002:");
  // An undeclared URI gives S_FALSE and a null prefix rather than a failure.
  EXPECT_EQ(ticket.FindNamespacePrefix(u"urn:absent", prefix.Out()), S_FALSE);
  EXPECT_EQ(prefix.Get(), nullptr);
  EXPECT_EQ(ticket.FindNamespacePrefix(u"", prefix.Out()), E_INVALIDARG);
  EXPECT_EQ(ticket.FindNamespacePrefix(kKeywordsNamespaceUri, nullptr), E_POINTER);

  // A namespace declared after construction is then found like the ticket's own.
  EXPECT_EQ(ticket.DeclareRootNamespace(u"extra", u"urn:extra"), S_OK);
  EXPECT_EQ(ticket.FindNamespacePrefix(u"urn:extra", prefix.Out()), S_OK);
  EXPECT_EQ(Text(prefix.Get()), u"extra:");
  EXPECT_EQ(ticket.DeclareRootNamespace(u"", u"urn:extra"), E_INVALIDARG);
}

TEST_F(TicketDocumentTest, SelectsNodesAndReadsAttributes) {
  CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(
      u"<psf:Feature name=\"qxdm:A\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>"
      u"<psf:Feature name=\"qxdm:B\"><psf:Option/></psf:Feature>")));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);

  CComPtr<IXMLDOMNode> found;
  // Queries use the ticket's own prefixes, here ns0000 for the framework, and the name compared is
  // the raw attribute text with its ns0001 prefix.
  EXPECT_EQ(ticket.SelectSingle(u"//ns0000:Feature[@name = \"ns0001:B\"]", &found), S_OK);
  EXPECT_TRUE(found);
  CComPtr<IXMLDOMNode> absent;
  EXPECT_EQ(ticket.SelectSingle(u"//ns0000:Feature[@name = \"ns0001:C\"]", &absent), S_FALSE);
  EXPECT_FALSE(absent);
  CComPtr<IXMLDOMNode> unused;
  EXPECT_EQ(ticket.SelectSingle(u"", &unused), E_INVALIDARG);
  EXPECT_EQ(ticket.SelectSingle(u"//ns0000:Feature", nullptr), E_POINTER);
  EXPECT_TRUE(FAILED(ticket.SelectSingle(u"//psf:Feature", &unused))) << "psf is not bound for this ticket";

  CComPtr<IXMLDOMNodeList> options;
  // A bare local name finds both Option elements, the named one and the empty one.
  ASSERT_EQ(ticket.SelectAll(u"Option", &options), S_OK);
  LONG count = 0;
  ASSERT_EQ(options->get_length(&count), S_OK);
  EXPECT_EQ(count, 2);
  CComPtr<IXMLDOMNodeList> none;
  // An empty query gives E_FAIL here, where SelectSingle gives E_INVALIDARG.
  EXPECT_EQ(ticket.SelectAll(u"", &none), E_FAIL);

  CComPtr<IXMLDOMNode> first;
  ASSERT_EQ(options->get_item(0, &first), S_OK);
  CSysString text;
  // Attribute text comes back raw, prefix included.
  EXPECT_EQ(ticket.GetAttributeText(first, u"name", text.Out()), S_OK);
  EXPECT_EQ(Text(text.Get()), u"ns0001:ON");
  CComPtr<IXMLDOMNode> second;
  ASSERT_EQ(options->get_item(1, &second), S_OK);
  // A missing attribute gives S_FALSE and a null string.
  EXPECT_EQ(ticket.GetAttributeText(second, u"name", text.Out()), S_FALSE);
  EXPECT_EQ(text.Get(), nullptr);
  EXPECT_EQ(ticket.GetAttributeText(nullptr, u"name", text.Out()), E_POINTER);
}

TEST_F(TicketDocumentTest, RemoveFromParentDetachesOnceAndReportsAnOrphan) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(
      u"<psf:Feature name=\"qxdm:A\"/><psf:Feature name=\"qxdm:B\"/>"));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  CComPtr<IXMLDOMNode> feature;
  ASSERT_EQ(ticket.SelectSingle(u"//psf:Feature[@name = \"qxdm:A\"]", &feature), S_OK);

  // After removal A is gone from the tree and B stays; removing it again finds no parent and gives
  // S_FALSE.
  EXPECT_EQ(ticket.RemoveFromParent(feature), S_OK);
  CComPtr<IXMLDOMNode> again;
  EXPECT_EQ(ticket.SelectSingle(u"//psf:Feature[@name = \"qxdm:A\"]", &again), S_FALSE);
  EXPECT_EQ(ticket.SelectSingle(u"//psf:Feature[@name = \"qxdm:B\"]", &again), S_OK);
  EXPECT_EQ(ticket.RemoveFromParent(feature), S_FALSE);
  EXPECT_EQ(ticket.RemoveFromParent(nullptr), E_POINTER);
}

}  // namespace
