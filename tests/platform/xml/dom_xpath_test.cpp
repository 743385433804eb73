// Selection with XPath: the selection properties, queries of the shapes the
// ticket code builds (descent, predicates on the name attribute, unions),
// the first match in document order, and the failures.

#include "platform/com/variant.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

// A ticket whose framework prefix is ns0000, queried with the binding psf.
constexpr const char* kTicket =
    "<ns0000:PrintTicket xmlns:ns0000=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
    " xmlns:psk=\"K\" xmlns:qxdm=\"DM\">"
    "<ns0000:Feature name=\"psk:PageMediaSize\"><ns0000:Option name=\"psk:ISOA4\"/></ns0000:Feature>"
    "<ns0000:Feature name=\"qxdm:PageQXdmWatermark\">"
    "<ns0000:ScoredProperty name=\"qxdm:OptionName\"><ns0000:Value>ON</ns0000:Value></ns0000:ScoredProperty>"
    "<ns0000:Option name=\"qxdm:Late\"/>"
    "</ns0000:Feature>"
    "<ns0000:ParameterInit name=\"qxdm:Angle\"><ns0000:Value>45</ns0000:Value></ns0000:ParameterInit>"
    "</ns0000:PrintTicket>";

// psf is bound to the same URI that the document declares as ns0000, so psf steps match those
// elements by URI even though the prefixes differ.
constexpr const char* kBinding =
    "xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'";

// Each query test starts from a freshly parsed ticket with the psf binding in force.
CComPtr<IXMLDOMDocument2> Ticket() {
  CComPtr<IXMLDOMDocument2> document = Parse(kTicket);
  SetNamespaces(document, kBinding);
  return document;
}

// What a node is, for comparing query results: its name attribute, or its
// text when it has none.
std::string Describe(IXMLDOMNode* node) {
  if (!node) return "<none>";
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(node->get_nodeType(&type), S_OK);
  if (type == NODE_ELEMENT) {
    const std::string name = AttributeOf(node, "name");
    // AttributeOf is taken to report "<absent>" when there is no name attribute; elements without
    // one fall through to the text form.
    if (name != "<absent>") return NameOf(node) + "[" + name + "]";
  }
  // Non-element nodes, and elements without a name, are shown as name=text. The root's text
  // concatenates its descendants: "ON" then "45" gives "ON45".
  return NameOf(node) + "=" + TextOf(node);
}

struct QueryCase {
  const char* name;
  const char* xpath;
  const char* first;  // Describe of the first match, "<none>" for none
  // count is the length expected from selectNodes. A count of 0 also means selectSingleNode must
  // return S_FALSE.
  LONG count;
};

class DomQuery : public XmlTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(DomQuery, SelectsInDocumentOrder) {
  const QueryCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Ticket();
  CComPtr<IXMLDOMNode> first;
  const HRESULT single = document->selectSingleNode(Bstr(std::string(row.xpath)), &first);
  EXPECT_EQ(single, row.count > 0 ? S_OK : S_FALSE);
  EXPECT_EQ(Describe(first), row.first);

  CComPtr<IXMLDOMNodeList> all;
  ASSERT_EQ(document->selectNodes(Bstr(std::string(row.xpath)), &all), S_OK);
  // length is preset to -1 so that a get_length that wrote nothing cannot pass as a count of 0.
  LONG length = -1;
  EXPECT_EQ(all->get_length(&length), S_OK);
  EXPECT_EQ(length, row.count);
  // The list walks the same nodes with nextNode as with item.
  CComPtr<IXMLDOMNode> viaNext;
  CComPtr<IXMLDOMNode> viaItem;
  // nextNode and get_item are interleaved to show that indexed access does not move the nextNode
  // cursor.
  for (LONG i = 0; i < length; ++i) {
    ASSERT_EQ(all->nextNode(&viaNext), S_OK);
    ASSERT_EQ(all->get_item(i, &viaItem), S_OK);
    EXPECT_EQ(Describe(viaNext), Describe(viaItem));
    // Released each round so the next call receives empty smart pointers.
    viaNext.Release();
    viaItem.Release();
  }
  // Past the last node, nextNode gives S_FALSE and a null node.
  EXPECT_EQ(all->nextNode(&viaNext), S_FALSE);
  EXPECT_FALSE(viaNext);
  // reset rewinds the cursor, so the next nextNode returns the first match again.
  EXPECT_EQ(all->reset(), S_OK);
  ASSERT_EQ(all->nextNode(&viaNext), length > 0 ? S_OK : S_FALSE);
  EXPECT_EQ(Describe(viaNext), row.first);
}

// AllFeatures counts 2 because ParameterInit is not a Feature. AttributeNode shows as name=value
// because an attribute is not an element. The last row finds nothing because every element in the
// ticket is in a namespace.
const QueryCase kQueries[] = {
    {"RootByBoundPrefix", "//psf:PrintTicket", "ns0000:PrintTicket=ON45", 1},
    {"FeatureByName", "//psf:Feature[@name = \"psk:PageMediaSize\"]", "ns0000:Feature[psk:PageMediaSize]", 1},
    {"PredicateWithSingleQuotes", "//psf:Feature[@name='qxdm:PageQXdmWatermark']",
     "ns0000:Feature[qxdm:PageQXdmWatermark]", 1},
    {"OptionUnderFeature", "//psf:Feature[@name = \"psk:PageMediaSize\"]/psf:Option", "ns0000:Option[psk:ISOA4]", 1},
    // The option-or-option-name union: the scored property's value comes
    // first in the document although the union names it second.
    {"UnionFirstInDocumentOrder",
     "//psf:Feature[@name = \"qxdm:PageQXdmWatermark\"]/psf:Option | "
     "//psf:Feature[@name = \"qxdm:PageQXdmWatermark\"]/psf:ScoredProperty[@name = \"qxdm:OptionName\"]/psf:Value",
     "ns0000:Value=ON", 2},
    {"AllFeatures", "//psf:Feature", "ns0000:Feature[psk:PageMediaSize]", 2},
    {"AllValues", "//psf:Value", "ns0000:Value=ON", 2},
    {"AttributeNode", "//psf:ParameterInit/@name", "name=qxdm:Angle", 1},
    {"TextNode", "//psf:ParameterInit/psf:Value/text()", "#text=45", 1},
    {"NoSuchName", "//psf:Feature[@name = \"psk:Missing\"]", "<none>", 0},
    {"UnprefixedNameMatchesNoNamespaceOnly", "//Feature", "<none>", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomQuery, ::testing::ValuesIn(kQueries), CaseName());

TEST_F(XmlTest, SelectionFromANodeIsRelativeToIt) {
  CComPtr<IXMLDOMDocument2> document = Ticket();
  CComPtr<IXMLDOMNode> init = SelectOne(document, "//psf:ParameterInit");
  ASSERT_TRUE(init);
  // A relative path is resolved from init, not from the document.
  EXPECT_EQ(TextOf(SelectOne(init, "psf:Value")), "45");
  CComPtr<IXMLDOMNode> none;
  // init has no Option child, so the result is S_FALSE with a null node.
  EXPECT_EQ(init->selectSingleNode(Bstr(std::string("psf:Option")), &none), S_FALSE);
  EXPECT_FALSE(none);
  // "/" is the document itself.
  CComPtr<IXMLDOMNode> top = SelectOne(init, "/");
  ASSERT_TRUE(top);
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(top->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, NODE_DOCUMENT);
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(top->get_childNodes(&children), S_OK);
  CComPtr<IXMLDOMNode> root;
  // kTicket has nothing before its root, so child 0 of the document is the root element.
  ASSERT_EQ(children->get_item(0, &root), S_OK);
  EXPECT_EQ(NameOf(root), "ns0000:PrintTicket");
}

TEST_F(XmlTest, SelectionFailsForBadExpressions) {
  CComPtr<IXMLDOMDocument2> document = Ticket();
  // The expressions are an undeclared prefix, an unterminated predicate, an expression that yields
  // a number rather than nodes, an empty string and an ill-formed path. Each must fail and leave
  // its out parameter null.
  for (const char* xpath : {"//undeclared:Feature", "//psf:Feature[", "count(//psf:Feature)", "", "///"}) {
    CComPtr<IXMLDOMNode> node;
    EXPECT_EQ(document->selectSingleNode(Bstr(std::string(xpath)), &node), E_FAIL) << xpath;
    EXPECT_FALSE(node);
    CComPtr<IXMLDOMNodeList> list;
    EXPECT_EQ(document->selectNodes(Bstr(std::string(xpath)), &list), E_FAIL) << xpath;
    EXPECT_FALSE(list);
  }
  // A null out parameter gives E_POINTER.
  EXPECT_EQ(document->selectSingleNode(Bstr(std::string("//psf:Feature")), nullptr), E_POINTER);
}

// Queries on one document share their evaluation state: a query must see
// only its own bindings and its own context node, whatever ran before it
// (failures and predicates with positions included).
TEST_F(XmlTest, EachQuerySeesOnlyItsOwnBindingsAndContext) {
  CComPtr<IXMLDOMDocument2> document = Ticket();
  CComPtr<IXMLDOMNode> init = SelectOne(document, "//psf:ParameterInit");
  ASSERT_TRUE(init);
  // kOther moves psf to K and binds the framework URI to fw instead.
  const char* kOther = "xmlns:psf='K' xmlns:fw='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'";
  // A null first means the query must fail. Under kOther, //psf:Feature finds nothing because
  // nothing is in K, and //psk:Feature fails because psk is declared only in the document.
  // //fw:Feature under kBinding fails because fw is no longer bound. The positional predicates
  // [2], [1] and last() check that earlier context does not leak into later queries.
  const struct {
    const char* bindings;
    IXMLDOMNode* context;
    const char* xpath;
    const char* first;
  } steps[] = {
      {kBinding, document, "//psf:Feature[2]/psf:Option", "ns0000:Option[qxdm:Late]"},
      {kBinding, init, "psf:Value", "ns0000:Value=45"},
      {kBinding, document, "//psf:Feature[", nullptr},
      {kOther, document, "//fw:Feature[1]/fw:Option", "ns0000:Option[psk:ISOA4]"},
      {kOther, document, "//psf:Feature", "<none>"},
      {kOther, document, "//psk:Feature", nullptr},
      {kBinding, document, "//psf:Feature[last()]", "ns0000:Feature[qxdm:PageQXdmWatermark]"},
      {kBinding, document, "//fw:Feature", nullptr},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.xpath);
    // The bindings are set before every step, even when they are unchanged, so each query runs
    // under exactly the step's own list.
    SetNamespaces(document, step.bindings);
    CComPtr<IXMLDOMNode> node;
    const HRESULT hr = step.context->selectSingleNode(Bstr(std::string(step.xpath)), &node);
    if (!step.first) {
      EXPECT_EQ(hr, E_FAIL);
    } else {
      EXPECT_EQ(Describe(node), step.first);
    }
  }
}

// SelectionNamespaces takes a list of prefixed bindings; anything else is
// refused and the bindings in force stay.
struct BindingCase {
  const char* name;
  const char* value;
  // The HRESULT that setProperty must return for the row's value.
  HRESULT expected;
};

class DomSelectionNamespaces : public XmlTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(DomSelectionNamespaces, AcceptsBindingListsOnly) {
  const BindingCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Ticket();
  Bstr value(std::string(row.value));
  EXPECT_EQ(document->setProperty(Bstr(std::string("SelectionNamespaces")), BstrVariant(value)), row.expected);
  VARIANT current;
  ASSERT_EQ(document->getProperty(Bstr(std::string("SelectionNamespaces")), &current), S_OK);
  ASSERT_EQ(current.vt, VT_BSTR);
  EXPECT_EQ(Utf8(std::u16string_view(current.bstrVal, SysStringLen(current.bstrVal))),
            SUCCEEDED(row.expected) ? row.value : kBinding);
  VariantClear(&current);
  // The psf binding works afterwards exactly when it is still in force.
  CComPtr<IXMLDOMNode> root;
  const HRESULT hr = document->selectSingleNode(Bstr(std::string("/psf:PrintTicket")), &root);
  const std::string text = row.value;
  // psf stays usable when the set was refused, or when the new list binds psf itself; EmptyClears
  // drops it, so the query then fails.
  const bool psfBound = FAILED(row.expected) || text.find("xmlns:psf=") != std::string::npos;
  EXPECT_EQ(hr, psfBound ? S_OK : E_FAIL);
}

// A binding must be prefixed, quoted, terminated and unique, and consecutive bindings must be
// separated by whitespace. 1a is refused because an XML name cannot start with a digit.
const BindingCase kBindings[] = {
    {"OneBinding", "xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'", S_OK},
    {"TwoBindingsDoubleQuotes",
     "  xmlns:a=\"K\"\n xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" ",
     S_OK},
    {"EmptyClears", "", S_OK},
    {"DefaultNamespace", "xmlns='K'", E_INVALIDARG},
    {"NotADeclaration", "psf='K'", E_INVALIDARG},
    {"Unquoted", "xmlns:psf=K", E_INVALIDARG},
    {"Unterminated", "xmlns:psf='K", E_INVALIDARG},
    {"PrefixTwice", "xmlns:a='K' xmlns:a='L'", E_INVALIDARG},
    {"BadPrefix", "xmlns:1a='K'", E_INVALIDARG},
    {"NoSpaceBetween", "xmlns:a='K'xmlns:b='L'", E_INVALIDARG},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomSelectionNamespaces, ::testing::ValuesIn(kBindings), CaseName());

TEST_F(XmlTest, SelectionLanguageIsXPathOnly) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  const Bstr language(std::string("SelectionLanguage"));
  Bstr xpath(std::string("XPath"));
  Bstr pattern(std::string("XSLPattern"));
  Bstr other(std::string("XQuery"));
  EXPECT_EQ(document->setProperty(language, BstrVariant(xpath)), S_OK);
  // XSLPattern is recognised but refused with E_FAIL, while an unknown language or a non-string
  // value gives E_INVALIDARG.
  EXPECT_EQ(document->setProperty(language, BstrVariant(pattern)), E_FAIL);
  EXPECT_EQ(document->setProperty(language, BstrVariant(other)), E_INVALIDARG);
  EXPECT_EQ(document->setProperty(language, IntVariant(1)), E_INVALIDARG);
  // ProhibitDTD does not take a string value.
  EXPECT_EQ(document->setProperty(Bstr(std::string("ProhibitDTD")), BstrVariant(xpath)), E_INVALIDARG);
  VARIANT value;
  ASSERT_EQ(document->getProperty(language, &value), S_OK);
  // The refused sets left the language as XPath.
  EXPECT_EQ(Utf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal))), "XPath");
  VariantClear(&value);
  // An unknown property name gives E_INVALIDARG.
  EXPECT_EQ(document->getProperty(Bstr(std::string("Unknown")), &value), E_INVALIDARG);
}

}  // namespace
}  // namespace xmltest
