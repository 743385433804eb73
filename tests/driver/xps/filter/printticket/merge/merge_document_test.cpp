// The pieces the merge steps share: element classification, the child steps
// of a path, and looking a path up in a ticket.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "driver/xps/filter/printticket/dom_attributes.h"
#include "driver/xps/filter/printticket/dom_values.h"
#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"

namespace {

// Matching on the local name is exact and case sensitive, so "feature" and "Features" fall to
// ElementOther. ElementLocalName maps the other way for the seven kinds and gives null for
// ElementOther.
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
    // The round trip holds only for the seven Print Schema kinds, because ElementOther has no
    // name.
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
  // The processing instruction and the comment both contain the word Feature. They still classify
  // as ElementOther, because only element nodes are classified by their local name.
  const ElementKind expected[] = {ElementFeature, ElementOther, ElementOther, ElementOption};
  for (LONG i = 0; i < 4; ++i) {
    CComPtr<IXMLDOMNode> child;
    ASSERT_EQ(children->get_item(i, &child), S_OK);
    // Starts as a Print Schema kind, so that an ElementOther result shows ClassifyNode wrote it.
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
  // Null in the failing cases, where the path must stay exactly "/psf:PrintTicket".
  const char16_t* step;  // appended to the root path on success
};

// Feature, ParameterInit and Property steps write "[@name = …]" with spaces. Option,
// ScoredProperty and ParameterRef steps write "[@name=…]" without them. Value drops any name. A
// null name, or one with an empty local part such as "psk:", gives Option and ParameterRef a bare
// step. For Feature, ParameterInit and Property it gives E_INVALIDARG instead. A name holding a
// double quote goes in single quotes. A name holding both kinds of quote is built with concat, so
// "a'b\"c" becomes concat("a'b", '"', "c").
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
      {"option holding a double quote", u"psk:Say\"Hi", ElementOption, S_OK, u"/psf:Option[@name='psk:Say\"Hi']"},
      {"scored property holding both quotes", u"a'b\"c", ElementScoredProperty, S_OK,
       u"/psf:ScoredProperty[@name=concat(\"a'b\", '\"', \"c\")]"},
      {"feature holding a double quote", u"psk:Say\"Hi", ElementFeature, S_OK,
       u"/psf:Feature[@name = 'psk:Say\"Hi']"},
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
    // Each case starts from a fresh path, so a failed step can be checked against the untouched
    // root path.
    CWideBuffer path;
    path.Assign(u"/psf:PrintTicket");
    EXPECT_EQ(document.AppendStep(test.elementName, test.kind, path), test.result);
    const std::u16string expected = std::u16string(u"/psf:PrintTicket") + (test.step ? test.step : u"");
    EXPECT_EQ(std::u16string(path.Text()), expected) << "a failed step leaves the path as it was";
  }
}

TEST_F(MergeDocumentTest, StepsUseTheTicketsOwnFrameworkPrefixAndAnEmptyPathTakesTheWholeStep) {
  // The numbered prefixes bind the framework to ns0000. Steps take the ticket's own framework
  // prefix and copy the name text as it is. On an empty path the first step starts with "//", so
  // it matches the feature at any depth.
  CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(u"")));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);
  CWideBuffer path;
  ASSERT_EQ(document.AppendStep(u"ns0002:Copies", ElementFeature, path), S_OK);
  ASSERT_EQ(document.AppendStep(nullptr, ElementOption, path), S_OK);
  ASSERT_EQ(document.AppendStep(nullptr, ElementValue, path), S_OK);
  EXPECT_EQ(std::u16string(path.Text()), u"//ns0000:Feature[@name = \"ns0002:Copies\"]/ns0000:Option/ns0000:Value");
}

// FindInDoc separates three outcomes: MERGE_FOUND, MERGE_NOT_FOUND with the out node left null,
// and a failed HRESULT when the expression does not compile. The out node may be null when only
// presence matters.
TEST_F(MergeDocumentTest, FindInDocReportsFoundNotFoundOrTheFailureOfAPathThatDoesNotCompile) {
  CComPtr<IXMLDOMDocument2> dom =
      Parse(TicketText(u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);

  CComPtr<IXMLDOMNode> root;
  ASSERT_EQ(document.FindPrintTicketRoot(&root), S_OK);
  CWideBuffer path;
  // MakeRootPath writes the root's own qualified name as an absolute path, and AppendStep then
  // extends it.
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

  // This path is written by hand, not by AppendStep. Its inner double quote ends the literal
  // early, so the XPath cannot compile.
  const HRESULT hr = document.FindInDoc(u"/psf:PrintTicket/psf:Feature[@name = \"psk:Say\"Hi\"]", nullptr);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
}

// Names are the tickets' own text: a step matches the element of exactly that
// name, whatever quotes or XPath the name holds, and nothing else.
TEST_F(MergeDocumentTest, StepsMatchNamesAsTextWhateverTheyHold) {
  // The last two names carry XPath unions. If a name were pasted in unquoted, the step would also
  // select the decoy feature, the root, or an option.
  const std::u16string names[] = {
      u"psk:Say\"Hi",
      u"psk:It's",
      u"psk:It's \"so\"",
      u"\"'\"",
      u"psk:JobX\"] | //psf:Feature[@name=\"qxdm:PageQXdmWatermark",
      u"psk:JobY'] | /psf:PrintTicket | //psf:Option[@name='",
  };
  const ElementKind kinds[] = {ElementFeature, ElementParameterInit, ElementProperty,
                               ElementOption,  ElementScoredProperty, ElementParameterRef};
  for (const ElementKind kind : kinds) {
    const std::u16string element = ElementLocalName(kind);
    // The decoy comes first, so that a union leaking through the name would add it to the
    // selection.
    std::u16string body = u"<psf:Feature name=\"qxdm:PageQXdmWatermark\"/>";
    for (std::size_t i = 0; i < std::size(names); ++i) {
      // The names are escaped as entities so that each attribute holds them literally. Each
      // element is tagged n="0" through n="5" with a single digit, which works because there are
      // fewer than ten names.
      body += u"<psf:" + element + u" name=\"" + ReplaceAll(ReplaceAll(names[i], u"\"", u"&quot;"), u"'", u"&apos;") +
              u"\" n=\"" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\"/>";
    }
    CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(body));
    ASSERT_TRUE(dom);
    CMergeTicketDocument document(dom);
    for (std::size_t i = 0; i < std::size(names); ++i) {
      SCOPED_TRACE(Utf8(element + u" " + names[i]));
      CWideBuffer path;
      path.Assign(u"/psf:PrintTicket");
      ASSERT_EQ(document.AppendStep(names[i].c_str(), kind, path), S_OK);
      CComPtr<IXMLDOMNodeList> selected;
      const CSysString expression = MakeSysString(path.Text());
      ASSERT_EQ(dom->selectNodes(expression.Get(), &selected), S_OK);
      LONG count = 0;
      ASSERT_EQ(selected->get_length(&count), S_OK);
      // Exactly one match, with the right number on it, shows that AppendStep quoted the name as
      // text and did not let it act as XPath.
      ASSERT_EQ(count, 1);
      CComPtr<IXMLDOMNode> found;
      ASSERT_EQ(selected->get_item(0, &found), S_OK);
      CComPtr<IXMLDOMElement> foundElement;
      ASSERT_EQ(AsElement(found, &foundElement), S_OK);
      CSysString number;
      ASSERT_EQ(ReadAttribute(foundElement, u"n", &number), S_OK);
      EXPECT_EQ(Text(number.Get()), std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
  }
}

TEST_F(MergeDocumentTest, RemoveSettingNeverTakesTheRoot) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u"<psf:Feature name=\"psk:A\"/><psf:Feature name=\"psk:B\"/>"));
  ASSERT_TRUE(dom);
  CMergeTicketDocument document(dom);
  CComPtr<IXMLDOMNode> root;
  ASSERT_EQ(document.FindPrintTicketRoot(&root), S_OK);
  // Removing the root is refused with E_FAIL and leaves the document whole.
  EXPECT_EQ(document.RemoveSetting(root), E_FAIL);
  EXPECT_EQ(Outline(Root(dom)), u"psf:PrintTicket{psf:Feature[psk:A] psf:Feature[psk:B]}");

  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(&children), S_OK);
  CComPtr<IXMLDOMNode> feature;
  ASSERT_EQ(children->get_item(0, &feature), S_OK);
  EXPECT_EQ(document.RemoveSetting(feature), S_OK);
  EXPECT_EQ(Outline(Root(dom)), u"psf:PrintTicket{psf:Feature[psk:B]}");
  // Once removed, the node has no parent, so a second removal reports S_FALSE and changes nothing.
  EXPECT_EQ(document.RemoveSetting(feature), S_FALSE) << "a detached node has nothing to leave";
  EXPECT_EQ(document.RemoveSetting(nullptr), E_POINTER);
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
  // The same name object is reused across the three calls.
  EXPECT_EQ(document.GetNameAttribute(feature, &name), S_OK);
  EXPECT_EQ(Text(name.Get()), u"psk:A");
  // For an element without a name attribute the read gives S_FALSE and resets the reused string to
  // null, which clears the "psk:A" left by the call before.
  EXPECT_EQ(document.GetNameAttribute(option, &name), S_FALSE);
  EXPECT_FALSE(name.Get());
  // A text node is not an element, so the read fails rather than reporting a missing name.
  EXPECT_TRUE(FAILED(document.GetNameAttribute(text, &name)));
}

}  // namespace
