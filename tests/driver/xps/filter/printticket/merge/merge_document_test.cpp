// The pieces the merge steps share: element classification, the child steps
// of a path, and looking a path up in a ticket.

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"

namespace {

TEST(ClassifyElement, KnowsTheSevenPrintSchemaNamesExactly) {
  const struct {
    const char16_t* localName;
    ElementKind kind;
  } cases[] = {
      {u"Feature", ElementFeature},
      {u"ParameterInit", ElementParameterInit},
      {u"Property", ElementProperty},
      {u"Option", ElementOption},
      {u"Value", ElementValue},
      {u"ScoredProperty", ElementScoredProperty},
      {u"ParameterRef", ElementParameterRef},
      {u"feature", ElementOther},
      {u"Features", ElementOther},
      {u"Comment", ElementOther},
      {u"#text", ElementOther},
      {u"", ElementOther},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ClassifyElement(test.localName), test.kind) << Utf8(test.localName);
    if (test.kind != ElementOther) {
      EXPECT_EQ(std::u16string(ElementLocalName(test.kind)), test.localName);
    }
  }
  EXPECT_EQ(ElementLocalName(ElementOther), nullptr);
}

class MergeDocumentTest : public MergeTest {};

TEST_F(MergeDocumentTest, ClassifiesOnlyElementsByTheirLocalName) {
  CComPtr<IXMLDOMDocument2> dom =
      Parse(TicketText(u"<psf:Feature name=\"a\"/><?Feature not an element?><!--Feature--><psk:Option/>"));
  ASSERT_TRUE(dom);
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(Root(dom)->get_childNodes(&children), S_OK);
  const ElementKind expected[] = {ElementFeature, ElementOther, ElementOther, ElementOption};
  for (LONG i = 0; i < 4; ++i) {
    CComPtr<IXMLDOMNode> child;
    ASSERT_EQ(children->get_item(i, &child), S_OK);
    ElementKind kind = ElementFeature;
    EXPECT_EQ(ClassifyNode(child, &kind), S_OK);
    EXPECT_EQ(kind, expected[i]) << i;
  }
}

struct StepCase {
  const char* name;
  const char16_t* elementName;  // null: no name
  ElementKind kind;
  HRESULT result;
  const char16_t* step;  // appended to the root path on success
};

TEST_F(MergeDocumentTest, AppendStepBuildsTheChildStepOfEachKind) {
  const StepCase cases[] = {
      {"feature", u"psk:PageMediaSize", ElementFeature, S_OK, u"/psf:Feature[@name = \"psk:PageMediaSize\"]"},
      {"parameter definition", u"psk:JobCopies", ElementParameterInit, S_OK,
       u"/psf:ParameterInit[@name = \"psk:JobCopies\"]"},
      {"property", u"psk:Version", ElementProperty, S_OK, u"/psf:Property[@name = \"psk:Version\"]"},
      {"unprefixed feature", u"Bare", ElementFeature, S_OK, u"/psf:Feature[@name = \"Bare\"]"},
      {"option", u"psk:ISOA4", ElementOption, S_OK, u"/psf:Option[@name=\"psk:ISOA4\"]"},
      {"scored property", u"psk:MediaSizeWidth", ElementScoredProperty, S_OK,
       u"/psf:ScoredProperty[@name=\"psk:MediaSizeWidth\"]"},
      {"parameter reference", u"qxdm:P", ElementParameterRef, S_OK, u"/psf:ParameterRef[@name=\"qxdm:P\"]"},
      {"value ignores any name", u"psk:Whatever", ElementValue, S_OK, u"/psf:Value"},
      {"option without name: the first", nullptr, ElementOption, S_OK, u"/psf:Option"},
      {"option with an empty local part", u"psk:", ElementOption, S_OK, u"/psf:Option"},
      {"reference without name: the first", nullptr, ElementParameterRef, S_OK, u"/psf:ParameterRef"},
      {"value without name", nullptr, ElementValue, S_OK, u"/psf:Value"},
      {"feature without name", nullptr, ElementFeature, E_INVALIDARG, nullptr},
      {"feature with an empty local part", u"psk:", ElementFeature, E_INVALIDARG, nullptr},
      {"parameter definition without name", nullptr, ElementParameterInit, E_INVALIDARG, nullptr},
      {"property without name", nullptr, ElementProperty, E_INVALIDARG, nullptr},
      {"scored property without name", u"", ElementScoredProperty, E_INVALIDARG, nullptr},
      {"no Print Schema kind", u"psk:X", ElementOther, E_INVALIDARG, nullptr},
  };
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u""));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);
  for (const StepCase& test : cases) {
    SCOPED_TRACE(test.name);
    CWideBuffer path;
    path.Assign(u"/psf:PrintTicket");
    EXPECT_EQ(document.AppendStep(test.elementName, test.kind, path), test.result);
    const std::u16string expected = std::u16string(u"/psf:PrintTicket") + (test.step ? test.step : u"");
    EXPECT_EQ(std::u16string(path.Text()), expected) << "a failed step leaves the path as it was";
  }
}

TEST_F(MergeDocumentTest, StepsUseTheTicketsOwnFrameworkPrefixAndAnEmptyPathTakesTheWholeStep) {
  CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(u"")));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);
  CWideBuffer path;
  ASSERT_EQ(document.AppendStep(u"ns0002:Copies", ElementFeature, path), S_OK);
  ASSERT_EQ(document.AppendStep(nullptr, ElementOption, path), S_OK);
  ASSERT_EQ(document.AppendStep(nullptr, ElementValue, path), S_OK);
  EXPECT_EQ(std::u16string(path.Text()), u"//ns0000:Feature[@name = \"ns0002:Copies\"]/ns0000:Option/ns0000:Value");
}

TEST_F(MergeDocumentTest, FindInDocReportsFoundNotFoundOrTheFailureOfAPathThatDoesNotCompile) {
  CComPtr<IXMLDOMDocument2> dom =
      Parse(TicketText(u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);

  CComPtr<IXMLDOMNode> root;
  ASSERT_EQ(document.FindPrintTicketRoot(&root), S_OK);
  CWideBuffer path;
  ASSERT_EQ(MakeRootPath(root, path), S_OK);
  EXPECT_EQ(std::u16string(path.Text()), u"/psf:PrintTicket");
  ASSERT_EQ(document.AppendStep(u"psk:PageMediaSize", ElementFeature, path), S_OK);
  CComPtr<IXMLDOMNode> feature;
  EXPECT_EQ(document.FindInDoc(path.Text(), &feature), MERGE_FOUND);
  ASSERT_TRUE(feature);
  EXPECT_EQ(Outline(feature), u"psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA4]}");
  EXPECT_EQ(document.FindInDoc(path.Text(), nullptr), MERGE_FOUND) << "the node may be omitted";

  CWideBuffer missing;
  missing.Assign(u"/psf:PrintTicket");
  ASSERT_EQ(document.AppendStep(u"psk:JobCopies", ElementFeature, missing), S_OK);
  CComPtr<IXMLDOMNode> none;
  EXPECT_EQ(document.FindInDoc(missing.Text(), &none), MERGE_NOT_FOUND);
  EXPECT_FALSE(none);

  // A name holding a double quote closes the predicate early.
  CWideBuffer broken;
  broken.Assign(u"/psf:PrintTicket");
  ASSERT_EQ(document.AppendStep(u"psk:Say\"Hi", ElementFeature, broken), S_OK);
  const HRESULT hr = document.FindInDoc(broken.Text(), nullptr);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
}

TEST_F(MergeDocumentTest, NameAttributeIsReadFromElementsOnly) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u"<psf:Feature name=\"psk:A\"/><psf:Option/>text"));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(Root(dom)->get_childNodes(&children), S_OK);
  CComPtr<IXMLDOMNode> feature, option, text;
  ASSERT_EQ(children->get_item(0, &feature), S_OK);
  ASSERT_EQ(children->get_item(1, &option), S_OK);
  ASSERT_EQ(children->get_item(2, &text), S_OK);

  CSysString name;
  EXPECT_EQ(document.GetNameAttribute(feature, &name), S_OK);
  EXPECT_EQ(Text(name.Get()), u"psk:A");
  EXPECT_EQ(document.GetNameAttribute(option, &name), S_FALSE);
  EXPECT_FALSE(name.Get());
  EXPECT_TRUE(FAILED(document.GetNameAttribute(text, &name)));
}

}  // namespace
