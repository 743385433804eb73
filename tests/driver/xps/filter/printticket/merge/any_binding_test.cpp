// Prefixes are the choice of whoever wrote a ticket: the merge of two tickets
// must mean the same whatever prefixes each of them binds its namespaces to.
// The same pair of tickets is written under many bindings (drawn from a
// small pool of prefixes, so that the two tickets clash with each other and
// with the canonical private prefixes in every way), merged, and compared by
// meaning with the merge of the tickets written under the usual prefixes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "driver/xps/filter/printticket/ticket_merge.h"
#include "driver/xps/filter/printticket/scope_filter.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"

namespace {

// ---------------------------------------------------------------------------
// Clashes written out

// A ticket whose root and Print Schema elements carry the framework prefix fw.
std::u16string TicketUnder(const char16_t* fw, const std::u16string& declarations, const std::u16string& body) {
  std::u16string text = std::u16string(u"<") + fw + u":PrintTicket" + Declaration(fw, kFrameworkNamespaceUri) +
                        declarations + u" version=\"1\">" + ReplaceAll(body, u"<psf:", std::u16string(u"<") + fw + u":");
  text = ReplaceAll(text, u"</psf:", std::u16string(u"</") + fw + u":");
  return text + u"</" + fw + u":PrintTicket>";
}

struct BindingCase {
  const char* name;
  std::u16string base;
  std::u16string delta;
  std::u16string outline;
};

class MergeBindingTest : public MergeTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(MergeBindingTest, MergesWhateverPrefixesTheTicketsChose) {
  const BindingCase& test = GetParam();
  const std::vector<std::u16string> baseDeclarations = Declarations(Parse(test.base));
  const MergeRun run = Merge(test.base, test.delta, kScopeJob);
  ASSERT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, test.outline);
  // The base keeps its prefixes (the private namespaces join it at the end).
  ASSERT_GE(run.declarations.size(), baseDeclarations.size());
  EXPECT_EQ(std::vector<std::u16string>(run.declarations.begin(), run.declarations.begin() + baseDeclarations.size()),
            baseDeclarations);
}

const std::u16string kSchemaDeclarations =
    Declaration(u"xsi", kSchemaInstanceNamespaceUri) + Declaration(u"xsd", kSchemaNamespaceUri);
const std::u16string kMediaA4 =
    u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>";
const std::u16string kCopiesOne =
    u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
    u"</psf:ParameterInit>";

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeBindingTest,
    ::testing::Values(
        // The per-user ticket names the keywords psk; the job ticket names
        // the framework psk and the keywords ns0000.
        BindingCase{"DeltaFrameworkUnderThePrefixTheBaseGivesTheKeywords",
                    TicketUnder(u"psf", Declaration(u"psk", kKeywordsNamespaceUri) + kSchemaDeclarations,
                                kMediaA4 + kCopiesOne),
                    TicketUnder(u"psk", Declaration(u"ns0000", kKeywordsNamespaceUri) + kSchemaDeclarations,
                                u"<psf:Feature name=\"ns0000:PageMediaSize\"><psf:Option name=\"ns0000:ISOA3\"/>"
                                u"</psf:Feature><psf:Feature name=\"ns0000:JobStapleAllDocuments\">"
                                u"<psf:Option name=\"ns0000:None\"/></psf:Feature>"),
                    u"psf:PrintTicket{psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA3]} "
                    u"psf:ParameterInit[psk:JobCopiesAllDocuments]{psf:Value(xsi:type=xsd:integer)=1} "
                    u"psf:Feature[psk:JobStapleAllDocuments]{psf:Option[psk:None]}}"},
        // The type attribute is a real qualified name: in the delta it has
        // to take a prefix that the delta binds to the framework.
        BindingCase{"DeltaFrameworkUnderThePrefixTheBaseGivesTheSchemaInstance",
                    TicketUnder(u"psf",
                                Declaration(u"psk", kKeywordsNamespaceUri) +
                                    Declaration(u"p", kSchemaInstanceNamespaceUri) +
                                    Declaration(u"xsd", kSchemaNamespaceUri),
                                ReplaceAll(kCopiesOne, u"xsi:type", u"p:type")),
                    TicketUnder(u"p", Declaration(u"psk", kKeywordsNamespaceUri) + kSchemaDeclarations,
                                ReplaceAll(kCopiesOne, u">1<", u">3<")),
                    u"psf:PrintTicket{psf:ParameterInit[psk:JobCopiesAllDocuments]{psf:Value(p:type=xsd:integer)=3}}"},
        BindingCase{"BaseFrameworkUnderThePrefixTheDeltaGivesTheKeywords",
                    TicketUnder(u"psk", Declaration(u"ns0000", kKeywordsNamespaceUri) + kSchemaDeclarations,
                                ReplaceAll(kMediaA4, u"psk:", u"ns0000:")),
                    TicketUnder(u"psf", Declaration(u"psk", kKeywordsNamespaceUri) + kSchemaDeclarations,
                                ReplaceAll(kMediaA4, u"ISOA4", u"ISOA3")),
                    u"psk:PrintTicket{psk:Feature[ns0000:PageMediaSize]{psk:Option[ns0000:ISOA3]}}"}),
    CaseName());

// ---------------------------------------------------------------------------
// Bindings drawn at random

// The namespaces a ticket here uses, by role; the templates below write
// "@F@Feature" for the framework prefix of the ticket, and so on.
enum Role { Framework, Keywords, SchemaInstance, Schema, PrivateKeywords, Devmode, Other, kRoleCount };

constexpr std::array<const char16_t*, kRoleCount> kMarkers = {u"@F@", u"@K@", u"@I@", u"@S@", u"@Q@", u"@D@", u"@O@"};
constexpr std::array<const WCHAR*, kRoleCount> kUris = {
    kFrameworkNamespaceUri, kKeywordsNamespaceUri,        kSchemaInstanceNamespaceUri, kSchemaNamespaceUri,
    kPrivateKeywordsNamespaceUri, kPrivateDevmodeNamespaceUri, u"urn:other"};
constexpr std::array<const char16_t*, kRoleCount> kUsualPrefixes = {u"psf", u"psk", u"xsi", u"xsd",
                                                                    u"qx",  u"qxdm", u"oth"};
// Few enough that bindings collide all the time.
constexpr std::array<const char16_t*, 9> kPrefixPool = {u"psf", u"psk",    u"xsi",    u"xsd", u"qx",
                                                        u"qxdm", u"ns0000", u"ns0001", u"p"};

using Binding = std::array<std::u16string, kRoleCount>;  // prefix by role; empty: not declared

// The parts of each ticket; a part is left out with the namespace it needs.
struct Part {
  Role needs;
  const char16_t* text;
};

const Part kBaseParts[] = {
    {Keywords,
     u"<@F@Feature name=\"@K@PageMediaSize\"><@F@Option name=\"@K@ISOA4\"><@F@ScoredProperty "
     u"name=\"@K@MediaSizeWidth\"><@F@Value @I@type=\"@S@integer\">210000</@F@Value></@F@ScoredProperty>"
     u"</@F@Option></@F@Feature>"},
    {Keywords,
     u"<@F@ParameterInit name=\"@K@JobCopiesAllDocuments\"><@F@Value @I@type=\"@S@integer\">1</@F@Value>"
     u"</@F@ParameterInit>"},
    {Keywords,
     u"<@F@Feature name=\"@K@PageOutputColor\"><@F@Option name=\"@K@Color\"><@F@ScoredProperty name=\"@K@Kind\">"
     u"<@F@Value @I@type=\"@S@QName\">@K@Plain</@F@Value></@F@ScoredProperty></@F@Option></@F@Feature>"},
    {Devmode, u"<@F@Feature name=\"@D@PageQXdmWatermark\"><@F@Option name=\"@D@ON\"/></@F@Feature>"},
    {PrivateKeywords, u"<@F@Feature name=\"@Q@Tray\"><@F@Option name=\"@Q@Auto\"/></@F@Feature>"},
    {Other, u"<@F@Feature name=\"@O@Extra\"><@F@Option name=\"@O@A\"/></@F@Feature>"},
};

const Part kDeltaParts[] = {
    {Keywords,
     u"<@F@Feature name=\"@K@PageMediaSize\"><@F@Option name=\"@K@ISOA3\"><@F@ScoredProperty "
     u"name=\"@K@MediaSizeWidth\"><@F@Value @I@type=\"@S@integer\">297000</@F@Value></@F@ScoredProperty>"
     u"</@F@Option></@F@Feature>"},
    {Keywords,
     u"<@F@ParameterInit name=\"@K@JobCopiesAllDocuments\"><@F@Value @I@type=\"@S@integer\">2</@F@Value>"
     u"</@F@ParameterInit>"},
    {Keywords,
     u"<@F@Feature name=\"@K@PageOutputColor\"><@F@Option name=\"@K@Color\"><@F@ScoredProperty name=\"@K@Kind\">"
     u"<@F@Value @I@type=\"@S@QName\">@K@Fancy</@F@Value></@F@ScoredProperty></@F@Option></@F@Feature>"},
    {Devmode, u"<@F@Feature name=\"@D@PageQXdmWatermark\"><@F@Option name=\"@D@OFF\"/></@F@Feature>"},
    {Devmode,
     u"<@F@ParameterInit name=\"@D@PageQXdmWatermarkText\"><@F@Value @I@type=\"@S@string\">Draft</@F@Value>"
     u"</@F@ParameterInit>"},
    {PrivateKeywords, u"<@F@Feature name=\"@Q@Tray\"><@F@Option name=\"@Q@Manual\"/></@F@Feature>"},
    {Other, u"<@F@Feature name=\"@O@Extra\"><@F@Option name=\"@O@B\"/></@F@Feature>"},
};

template <std::size_t N>
std::u16string WriteTicket(const Part (&parts)[N], const Binding& binding, bool withContent) {
  std::u16string text = u"<@F@PrintTicket";
  for (int role = 0; role < kRoleCount; ++role) {
    if (!binding[role].empty()) text += u" xmlns:" + binding[role] + u"=\"" + kUris[role] + u"\"";
  }
  text += u" version=\"1\">";
  for (const Part& part : parts) {
    if (withContent && !binding[part.needs].empty()) text += part.text;
  }
  text += u"</@F@PrintTicket>";
  for (int role = 0; role < kRoleCount; ++role) text = ReplaceAll(text, kMarkers[role], binding[role] + u":");
  return text;
}

std::u16string TextOf(BSTR text) {
  std::u16string copy = text ? std::u16string(text) : std::u16string();
  SysFreeString(text);
  return copy;
}

// A ticket by meaning: every element, attribute and qualified name written
// as {uri}local, qualified names in text resolved with the root's
// declarations as the ticket readers resolve them.
class CMeaning {
 public:
  explicit CMeaning(IXMLDOMDocument2* dom) : dom_(dom) {
    for (const std::u16string& declaration : Declarations(dom)) {
      const std::size_t equals = declaration.find(u'=');
      bound_.emplace_back(declaration.substr(0, equals), declaration.substr(equals + 1));
    }
  }

  std::u16string Of(IXMLDOMNode* node) const {
    BSTR uri = nullptr;
    BSTR local = nullptr;
    EXPECT_EQ(node->get_namespaceURI(&uri), S_OK);
    EXPECT_EQ(node->get_baseName(&local), S_OK);
    std::u16string text = u"{" + TextOf(uri) + u"}" + TextOf(local);
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    if (node->get_attributes(&attributes) == S_OK) {
      LONG count = 0;
      EXPECT_EQ(attributes->get_length(&count), S_OK);
      for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        EXPECT_EQ(attributes->get_item(i, &attribute), S_OK);
        BSTR name = nullptr;
        EXPECT_EQ(attribute->get_nodeName(&name), S_OK);
        if (TextOf(name).starts_with(u"xmlns")) continue;
        BSTR attributeUri = nullptr;
        BSTR attributeLocal = nullptr;
        BSTR value = nullptr;
        EXPECT_EQ(attribute->get_namespaceURI(&attributeUri), S_OK);
        EXPECT_EQ(attribute->get_baseName(&attributeLocal), S_OK);
        EXPECT_EQ(attribute->get_text(&value), S_OK);
        text += u" {" + TextOf(attributeUri) + u"}" + TextOf(attributeLocal) + u"=" + Resolve(TextOf(value));
      }
    }
    CComPtr<IXMLDOMNodeList> children;
    EXPECT_EQ(node->get_childNodes(&children), S_OK);
    LONG count = 0;
    EXPECT_EQ(children->get_length(&count), S_OK);
    std::u16string inner;
    for (LONG i = 0; i < count; ++i) {
      CComPtr<IXMLDOMNode> child;
      EXPECT_EQ(children->get_item(i, &child), S_OK);
      DOMNodeType type = NODE_INVALID;
      EXPECT_EQ(child->get_nodeType(&type), S_OK);
      if (type == NODE_ELEMENT) {
        inner += Of(child) + u" ";
      } else if (type == NODE_TEXT) {
        BSTR content = nullptr;
        EXPECT_EQ(child->get_text(&content), S_OK);
        inner += u"'" + Resolve(TextOf(content)) + u"' ";
      }
    }
    return inner.empty() ? text : text + u" (" + inner + u")";
  }

  std::u16string OfRoot() const {
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(dom_->get_documentElement(&root), S_OK);
    return root ? Of(CComPtr<IXMLDOMNode>(root.Get())) : u"";
  }

 private:
  // Declarations() writes the known namespaces by role and others as they
  // are; either way a text reads the same under any binding.
  std::u16string Resolve(const std::u16string& text) const {
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string::npos) return text;
    for (const auto& [prefix, meaning] : bound_) {
      if (text.compare(0, colon, prefix) == 0 && prefix.size() == colon) return u"{" + meaning + u"}" + text.substr(colon + 1);
    }
    return u"{unbound " + text.substr(0, colon) + u"}" + text.substr(colon + 1);
  }

  IXMLDOMDocument2* dom_;
  std::vector<std::pair<std::u16string, std::u16string>> bound_;
};

Binding Usual(const Binding& declared) {
  Binding usual;
  for (int role = 0; role < kRoleCount; ++role) usual[role] = declared[role].empty() ? u"" : kUsualPrefixes[role];
  return usual;
}

// Distinct prefixes for the roles, some optional roles left undeclared. A
// root written under qx or qxdm is refused by design, so the framework never
// takes those.
Binding Draw(std::minstd_rand& random) {
  for (;;) {
    std::array<const char16_t*, kPrefixPool.size()> pool = kPrefixPool;
    std::shuffle(pool.begin(), pool.end(), random);
    Binding binding;
    for (int role = 0; role < kRoleCount; ++role) binding[role] = pool[role];
    if (binding[Framework] == u"qx" || binding[Framework] == u"qxdm") continue;
    for (const Role optional : {PrivateKeywords, Devmode, Other}) {
      if (random() % 3 == 0) binding[optional].clear();
    }
    return binding;
  }
}

std::string Describe(const Binding& binding) {
  std::u16string text;
  for (int role = 0; role < kRoleCount; ++role) {
    text += std::u16string(kMarkers[role]) + u"=" + (binding[role].empty() ? u"-" : binding[role]) + u" ";
  }
  return Utf8(text);
}

class MergeAnyBindingTest : public MergeTest {
 protected:
  std::u16string MergedMeaning(const Binding& base, bool baseContent, const Binding& delta, bool deltaContent,
                               LONG scope) {
    const MergeRun run =
        Merge(WriteTicket(kBaseParts, base, baseContent), WriteTicket(kDeltaParts, delta, deltaContent), scope);
    EXPECT_EQ(run.result, S_PT_NO_CONFLICT);
    if (!run.dom) return u"no result";
    return CMeaning(run.dom).OfRoot();
  }
};

TEST_F(MergeAnyBindingTest, MeansTheSameUnderWhateverPrefixesTheTicketsChose) {
  std::minstd_rand random(20261213);
  for (int sample = 0; sample < 150; ++sample) {
    const Binding base = Draw(random);
    const Binding delta = Draw(random);
    // Mostly real merges; now and then one ticket alone.
    const int shape = static_cast<int>(random() % 8);
    const bool baseContent = shape != 0;
    const bool deltaContent = shape != 1;
    const LONG scope = static_cast<LONG>(random() % 3);
    SCOPED_TRACE("base " + Describe(base) + "/ delta " + Describe(delta) + "/ shape " + std::to_string(shape) +
                 " / scope " + std::to_string(scope));
    const std::u16string expected = MergedMeaning(Usual(base), baseContent, Usual(delta), deltaContent, scope);
    ASSERT_EQ(expected.find(u"unbound"), std::u16string::npos) << Utf8(expected);
    ASSERT_EQ(MergedMeaning(base, baseContent, delta, deltaContent, scope), expected);
  }
}

}  // namespace
