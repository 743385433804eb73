// Namespace declarations as attributes: their order among the ordinary
// attributes, adding and removing them, and what happens to the nodes named
// with a declaration that goes (they keep their namespace, nothing dangles,
// and the serialisation still parses back to the same names).

#include "platform/com/variant.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

using Strings = std::vector<std::string>;

std::string UriOf(IXMLDOMNode* node) {
  Bstr uri;
  EXPECT_EQ(node->get_namespaceURI(&uri), S_OK);
  return uri.Utf8();
}

HRESULT SetAttribute(IXMLDOMNode* node, const std::string& name, const std::string& value) {
  Bstr text(value);
  return AsElement(node)->setAttribute(Bstr(name), BstrVariant(text));
}

HRESULT RemoveAttribute(IXMLDOMNode* node, const std::string& name) {
  return AsElement(node)->removeAttribute(Bstr(name));
}

CComPtr<IXMLDOMElement> Root(IXMLDOMDocument2* document) {
  CComPtr<IXMLDOMElement> root;
  EXPECT_EQ(document->get_documentElement(&root), S_OK);
  return root;
}

CComPtr<IXMLDOMNode> CreateNode(IXMLDOMDocument2* document, DOMNodeType type, const std::string& name,
                                const std::string& uri) {
  CComPtr<IXMLDOMNode> node;
  Bstr uriText(uri);
  EXPECT_EQ(document->createNode(IntVariant(type), Bstr(name), uriText, &node), S_OK) << name;
  return node;
}

// Parses the document's own serialisation again: the names a reader sees
// must be those of the DOM.
CComPtr<IXMLDOMDocument2> Reparsed(IXMLDOMDocument2* document) { return Parse(XmlOf(document)); }

constexpr const char* kTicket =
    "<psf:PrintTicket version=\"1\" xmlns:psf=\"F\" xmlns:psk=\"K\" id=\"t\" xmlns=\"D\">"
    "<psf:Feature name=\"psk:PageMediaSize\"/></psf:PrintTicket>";

TEST_F(XmlTest, DeclarationsAreAttributesInSourceOrder) {
  CComPtr<IXMLDOMDocument2> document = Parse(kTicket);
  CComPtr<IXMLDOMElement> root = Root(document);
  const Strings expected = {"version=1", "xmlns:psf=F", "xmlns:psk=K", "id=t", "xmlns=D"};
  EXPECT_EQ(AttributeList(root), expected);

  CComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(&map), S_OK);
  LONG length = 0;
  EXPECT_EQ(map->get_length(&length), S_OK);
  EXPECT_EQ(length, 5);
  for (LONG i = 0; i < length; ++i) {
    CComPtr<IXMLDOMNode> item;
    ASSERT_EQ(map->get_item(i, &item), S_OK);
    EXPECT_EQ(NameOf(item), expected[static_cast<std::size_t>(i)].substr(0, expected[static_cast<std::size_t>(i)].find('=')));
  }
  CComPtr<IXMLDOMNode> beyond;
  EXPECT_EQ(map->get_item(5, &beyond), S_FALSE);
  EXPECT_FALSE(beyond);

  CComPtr<IXMLDOMNode> psk;
  ASSERT_EQ(map->getNamedItem(Bstr(std::string("xmlns:psk")), &psk), S_OK);
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(psk->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, NODE_ATTRIBUTE);
  Bstr baseName;
  EXPECT_EQ(psk->get_baseName(&baseName), S_OK);
  EXPECT_EQ(baseName.Utf8(), "psk");
  EXPECT_EQ(UriOf(psk), "http://www.w3.org/2000/xmlns/");
  EXPECT_EQ(TextOf(psk), "K");
  EXPECT_EQ(XmlOf(psk), "xmlns:psk=\"K\"");
  EXPECT_EQ(AttributeOf(root, "xmlns:psk"), "K");
  EXPECT_EQ(AttributeOf(root, "xmlns"), "D");
  EXPECT_EQ(AttributeOf(root, "xmlns:none"), "<absent>");
  CComPtr<IXMLDOMNode> none;
  EXPECT_EQ(map->getNamedItem(Bstr(std::string("xmlns:none")), &none), S_FALSE);

  // The order survives serialisation.
  EXPECT_EQ(AttributeList(Root(Reparsed(document))), expected);
}

TEST_F(XmlTest, DeclarationsAddedComeLastInTheOrder) {
  CComPtr<IXMLDOMDocument2> document = Parse(kTicket);
  CComPtr<IXMLDOMElement> root = Root(document);
  EXPECT_EQ(SetAttribute(root, "xmlns:qx", "Q"), S_OK);

  // The way a declaration is added when it is missing: a created attribute
  // node, its value, then setAttributeNode.
  CComPtr<IXMLDOMNode> created = CreateNode(document, NODE_ATTRIBUTE, "xmlns:qxdm", "");
  Bstr value(std::string("QD"));
  ASSERT_EQ(created->put_nodeValue(BstrVariant(value)), S_OK);
  CComPtr<IXMLDOMAttribute> attribute;
  ASSERT_EQ(created->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute)), S_OK);
  CComPtr<IXMLDOMAttribute> old;
  EXPECT_EQ(root->setAttributeNode(attribute, &old), S_OK);
  EXPECT_FALSE(old);

  const Strings expected = {"version=1", "xmlns:psf=F", "xmlns:psk=K", "id=t", "xmlns=D", "xmlns:qx=Q",
                            "xmlns:qxdm=QD"};
  EXPECT_EQ(AttributeList(root), expected);
  EXPECT_EQ(AttributeList(Root(Reparsed(document))), expected);

  // The attached node is the element's declaration now.
  Bstr changed(std::string("QD2"));
  ASSERT_EQ(attribute->put_value(BstrVariant(changed)), S_OK);
  EXPECT_EQ(AttributeOf(root, "xmlns:qxdm"), "QD2");
  // ... and cannot be attached a second time.
  CComPtr<IXMLDOMNode> child = SelectOne(document, "/*/*");
  EXPECT_EQ(AsElement(child)->setAttributeNode(attribute, nullptr), E_INVALIDARG);
}

TEST_F(XmlTest, DeclarationOnAnElementWithoutAttributesStaysInOrder) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r><c/></r>");
  CComPtr<IXMLDOMNode> child = SelectOne(document, "/r/c");
  EXPECT_EQ(SetAttribute(child, "a", "1"), S_OK);
  EXPECT_EQ(SetAttribute(child, "xmlns:p", "P"), S_OK);
  EXPECT_EQ(SetAttribute(child, "b", "2"), S_OK);
  EXPECT_EQ(SetAttribute(child, "a", "3"), S_OK);  // keeps its place
  EXPECT_EQ(AttributeList(child), (Strings{"a=3", "xmlns:p=P", "b=2"}));
  EXPECT_EQ(XmlOf(child), "<c a=\"3\" xmlns:p=\"P\" b=\"2\"/>");
}

TEST_F(XmlTest, PrefixedAttributesTakeTheDeclaredNamespace) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r xmlns:p=\"P\"><c/></r>");
  CComPtr<IXMLDOMNode> child = SelectOne(document, "/r/c");
  EXPECT_EQ(SetAttribute(child, "p:a", "1"), S_OK);
  EXPECT_EQ(SetAttribute(child, "xml:lang", "en"), S_OK);
  CComPtr<IXMLDOMNode> attribute;
  CComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(child->get_attributes(&map), S_OK);
  ASSERT_EQ(map->getNamedItem(Bstr(std::string("p:a")), &attribute), S_OK);
  EXPECT_EQ(UriOf(attribute), "P");
  Bstr baseName;
  EXPECT_EQ(attribute->get_baseName(&baseName), S_OK);
  EXPECT_EQ(baseName.Utf8(), "a");

  SetNamespaces(document, "xmlns:q='P'");
  EXPECT_EQ(TextOf(SelectOne(document, "//@q:a")), "1");
  EXPECT_EQ(TextOf(SelectOne(document, "//@xml:lang")), "en");
  // The same attribute under another prefix of the namespace is the same
  // attribute: it is renamed, not doubled.
  EXPECT_EQ(SetAttribute(SelectOne(document, "/r"), "xmlns:p2", "P"), S_OK);
  EXPECT_EQ(SetAttribute(child, "p2:a", "2"), S_OK);
  EXPECT_EQ(AttributeList(child), (Strings{"p2:a=2", "xml:lang=en"}));
  EXPECT_TRUE(Reparsed(document));
}

// Removing a declaration that nodes are named with: the nodes keep their
// namespace and the serialisation declares it again where it is used. Run
// under AddressSanitizer this also shows that no node points at a freed
// namespace: every node is read, changed and released after the removal.
TEST_F(XmlTest, RemovingAUsedDeclarationLeavesNamesIntact) {
  CComPtr<IXMLDOMDocument2> document =
      Parse("<r xmlns:a=\"A\" xmlns=\"D\"><a:x a:y=\"1\"><a:z/><w/></a:x></r>");
  CComPtr<IXMLDOMElement> root = Root(document);
  CComPtr<IXMLDOMNode> x = SelectOne(document, "/*/*");
  CComPtr<IXMLDOMNode> declaration;
  CComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(&map), S_OK);
  ASSERT_EQ(map->getNamedItem(Bstr(std::string("xmlns:a")), &declaration), S_OK);

  EXPECT_EQ(RemoveAttribute(root, "xmlns:a"), S_OK);
  EXPECT_EQ(RemoveAttribute(root, "xmlns"), S_OK);
  EXPECT_EQ(RemoveAttribute(root, "xmlns:a"), S_FALSE);
  EXPECT_EQ(AttributeList(root), Strings{});
  map.Release();
  root.Release();

  EXPECT_EQ(UriOf(x), "A");
  EXPECT_EQ(NameOf(x), "a:x");
  SetNamespaces(document, "xmlns:n='A' xmlns:d='D'");
  EXPECT_TRUE(SelectOne(document, "/d:r/n:x/n:z"));
  EXPECT_EQ(TextOf(SelectOne(document, "//@n:y")), "1");
  EXPECT_TRUE(SelectOne(document, "//d:w"));
  // The removed declaration object still reads.
  EXPECT_EQ(TextOf(declaration), "A");

  // A new declaration of the prefix for another namespace on the root does
  // not move the nodes either.
  EXPECT_EQ(SetAttribute(SelectOne(document, "/*"), "xmlns:a", "B"), S_OK);
  EXPECT_EQ(UriOf(x), "A");
  EXPECT_EQ(XmlOf(document),
            "<?xml version=\"1.0\"?>\n"
            "<r xmlns:a=\"B\" xmlns=\"D\"><a:x a:y=\"1\" xmlns:a=\"A\"><a:z/><w/></a:x></r>\n");
  CComPtr<IXMLDOMDocument2> again = Reparsed(document);
  SetNamespaces(again, "xmlns:n='A' xmlns:d='D'");
  EXPECT_TRUE(SelectOne(again, "/d:r/n:x/n:z"));
  EXPECT_TRUE(SelectOne(again, "//n:x/d:w"));

  // Everything goes while node objects of the removed names are still held.
  document.Release();
  EXPECT_EQ(UriOf(SelectOne(x, "*[1]")), "A");
  EXPECT_EQ(XmlOf(x), "<a:x a:y=\"1\" xmlns:a=\"A\"><a:z/><w xmlns=\"D\"/></a:x>");
}

TEST_F(XmlTest, ChangingADeclarationKeepsItsPlaceAndTheNodesNamespace) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r xmlns:k=\"K\" v=\"1\"><k:f/></r>");
  CComPtr<IXMLDOMElement> root = Root(document);
  EXPECT_EQ(SetAttribute(root, "xmlns:k", "K2"), S_OK);
  EXPECT_EQ(AttributeList(root), (Strings{"xmlns:k=K2", "v=1"}));
  EXPECT_EQ(UriOf(SelectOne(document, "/r/*")), "K");
  // Names set from now on take the new binding.
  EXPECT_EQ(SetAttribute(root, "k:n", "x"), S_OK);
  SetNamespaces(document, "xmlns:new='K2' xmlns:old='K'");
  EXPECT_TRUE(SelectOne(document, "/r/@new:n"));
  CComPtr<IXMLDOMDocument2> again = Reparsed(document);
  SetNamespaces(again, "xmlns:new='K2' xmlns:old='K'");
  EXPECT_TRUE(SelectOne(again, "/r[@new:n]/old:f"));
}

// Changes the DOM refuses, because the element itself would then bind one
// prefix to two namespaces or use a prefix bound nowhere. Nothing changes.
struct RefusedChange {
  const char* name;
  const char* target;
  const char* attribute;
  const char* value;
};

class DomRefusedChange : public XmlTest, public ::testing::WithParamInterface<RefusedChange> {};

TEST_P(DomRefusedChange, LeavesTheElementAsItWas) {
  const RefusedChange& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Parse("<r xmlns:p=\"P\"><p:e p:a=\"1\" b=\"2\"><plain/></p:e></r>");
  CComPtr<IXMLDOMNode> element = SelectOne(document, row.target);
  ASSERT_TRUE(element);
  const std::string before = XmlOf(document);
  EXPECT_EQ(SetAttribute(element, row.attribute, row.value), E_INVALIDARG);
  EXPECT_EQ(XmlOf(document), before);
}

const RefusedChange kRefusedChanges[] = {
    {"RebindUsedPrefix", "/r/*", "xmlns:p", "Q"},
    {"DefaultOnElementInNoNamespace", "//plain", "xmlns", "D"},
    {"UndeclaredPrefix", "/r/*", "q:x", "1"},
    {"EmptyPrefixedDeclaration", "/r/*", "xmlns:q", ""},
    {"XmlPrefix", "/r/*", "xmlns:xml", "http://www.w3.org/XML/1998/namespace"},
    {"XmlnsPrefix", "/r/*", "xmlns:xmlns", "X"},
    {"XmlNamespaceElsewhere", "/r/*", "xmlns:q", "http://www.w3.org/XML/1998/namespace"},
    {"NotAName", "/r/*", "1a", "x"},
    {"EmptyName", "/r/*", "", "x"},
    {"ControlCharacter", "/r/*", "c", "a\x01"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomRefusedChange, ::testing::ValuesIn(kRefusedChanges), CaseName());

TEST_F(XmlTest, SetAttributeNodeReplacesAndRefusesConflicts) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r xmlns:p=\"P\"><e p:a=\"1\" b=\"2\"/></r>");
  CComPtr<IXMLDOMElement> element = AsElement(SelectOne(document, "/r/e"));
  auto attributeNode = [&](const std::string& name, const std::string& uri, const std::string& value) {
    CComPtr<IXMLDOMNode> node = CreateNode(document, NODE_ATTRIBUTE, name, uri);
    Bstr text(value);
    EXPECT_EQ(node->put_nodeValue(BstrVariant(text)), S_OK);
    CComPtr<IXMLDOMAttribute> attribute;
    EXPECT_EQ(node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute)), S_OK);
    return attribute;
  };

  // Same namespace and local name under another prefix: replaces p:a.
  CComPtr<IXMLDOMAttribute> old;
  EXPECT_EQ(element->setAttributeNode(attributeNode("q:a", "P", "3"), &old), S_OK);
  ASSERT_TRUE(old);
  EXPECT_EQ(NameOf(old), "p:a");
  CComPtr<IXMLDOMNode> parent;
  EXPECT_EQ(old->get_parentNode(&parent), S_FALSE);
  EXPECT_EQ(AttributeList(element), (Strings{"q:a=3", "b=2"}));

  // The replaced attribute is detached and may go elsewhere.
  EXPECT_EQ(AsElement(SelectOne(document, "/r"))->setAttributeNode(old, nullptr), S_OK);
  EXPECT_EQ(AttributeOf(SelectOne(document, "/r"), "p:a"), "1");

  // A prefix this element already uses for another namespace.
  const std::string before = XmlOf(document);
  EXPECT_EQ(element->setAttributeNode(attributeNode("q:c", "Q", "4"), nullptr), E_INVALIDARG);
  CComPtr<IXMLDOMAttribute> declaration = attributeNode("xmlns:q", "", "Other");
  EXPECT_EQ(element->setAttributeNode(declaration, nullptr), E_INVALIDARG);
  EXPECT_EQ(XmlOf(document), before);

  // Not one of this document's nodes.
  CComPtr<IXMLDOMDocument2> other = Parse("<o a=\"1\"/>");
  CComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(Root(other)->get_attributes(&map), S_OK);
  CComPtr<IXMLDOMNode> foreign;
  ASSERT_EQ(map->get_item(0, &foreign), S_OK);
  CComPtr<IXMLDOMAttribute> foreignAttribute;
  ASSERT_EQ(foreign->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&foreignAttribute)), S_OK);
  EXPECT_EQ(element->setAttributeNode(foreignAttribute, nullptr), E_INVALIDARG);
  EXPECT_EQ(element->setAttributeNode(nullptr, nullptr), E_INVALIDARG);
  EXPECT_TRUE(Reparsed(document));
}

TEST_F(XmlTest, CreatedNodesKeepTheirNamespaceWhereverTheyGo) {
  CComPtr<IXMLDOMDocument2> document = Parse("<psf:PrintTicket xmlns:psf=\"F\"/>");
  CComPtr<IXMLDOMElement> root = Root(document);
  CComPtr<IXMLDOMNode> feature = CreateNode(document, NODE_ELEMENT, "psf:Feature", "F");
  CComPtr<IXMLDOMNode> foreign = CreateNode(document, NODE_ELEMENT, "x:Other", "X");
  CComPtr<IXMLDOMNode> plain = CreateNode(document, NODE_ELEMENT, "Plain", "");
  CComPtr<IXMLDOMNode> defaulted = CreateNode(document, NODE_ELEMENT, "Def", "D");
  EXPECT_EQ(NameOf(feature), "psf:Feature");
  EXPECT_EQ(UriOf(foreign), "X");
  EXPECT_EQ(root->appendChild(feature, nullptr), S_OK);
  EXPECT_EQ(feature->appendChild(foreign, nullptr), S_OK);
  EXPECT_EQ(foreign->appendChild(defaulted, nullptr), S_OK);
  EXPECT_EQ(defaulted->appendChild(plain, nullptr), S_OK);
  EXPECT_EQ(XmlOf(root),
            "<psf:PrintTicket xmlns:psf=\"F\"><psf:Feature><x:Other xmlns:x=\"X\"><Def xmlns=\"D\">"
            "<Plain xmlns=\"\"/></Def></x:Other></psf:Feature></psf:PrintTicket>");
  SetNamespaces(document, "xmlns:f='F' xmlns:y='X' xmlns:d='D'");
  EXPECT_TRUE(SelectOne(document, "/f:PrintTicket/f:Feature/y:Other/d:Def/Plain"));

  // Names that cannot be written as XML are refused.
  CComPtr<IXMLDOMNode> refused;
  Bstr none;
  Bstr someUri(std::string("U"));
  EXPECT_EQ(document->createNode(IntVariant(NODE_ELEMENT), Bstr(std::string("p:e")), none, &refused),
            E_INVALIDARG);
  EXPECT_EQ(document->createNode(IntVariant(NODE_ATTRIBUTE), Bstr(std::string("a")), someUri, &refused),
            E_INVALIDARG);
  EXPECT_EQ(document->createNode(IntVariant(NODE_ELEMENT), Bstr(std::string("a b")), none, &refused),
            E_INVALIDARG);
  EXPECT_EQ(document->createNode(IntVariant(NODE_COMMENT), Bstr(std::string("c")), none, &refused),
            E_INVALIDARG);
  EXPECT_FALSE(refused);
}

// How the merge renames a prefix across a ticket: the root's declaration is
// replaced, then each name and qualified text below it is rewritten.
TEST_F(XmlTest, RenamingAPrefixAcrossATicketStaysWellFormed) {
  CComPtr<IXMLDOMDocument2> document = Parse(
      "<psf:PrintTicket xmlns:psf=\"F\" xmlns:ns0000=\"K\" xmlns:ns0001=\"XSI\" xmlns:xsd=\"XSD\">"
      "<psf:ParameterInit name=\"ns0000:Copies\"><psf:Value ns0001:type=\"xsd:integer\">2</psf:Value>"
      "</psf:ParameterInit></psf:PrintTicket>");
  CComPtr<IXMLDOMElement> root = Root(document);
  ASSERT_EQ(RemoveAttribute(root, "xmlns:ns0000"), S_OK);
  ASSERT_EQ(SetAttribute(root, "xmlns:psk", "K"), S_OK);
  ASSERT_EQ(RemoveAttribute(root, "xmlns:ns0001"), S_OK);
  ASSERT_EQ(SetAttribute(root, "xmlns:xsi", "XSI"), S_OK);
  CComPtr<IXMLDOMNode> init = SelectOne(document, "//*[@name]");
  ASSERT_EQ(SetAttribute(init, "name", "psk:Copies"), S_OK);
  CComPtr<IXMLDOMNode> value = SelectOne(init, "*");
  const std::string type = AttributeOf(value, "ns0001:type");
  ASSERT_EQ(RemoveAttribute(value, "ns0001:type"), S_OK);
  ASSERT_EQ(SetAttribute(value, "xsi:type", type), S_OK);
  EXPECT_EQ(XmlOf(document),
            "<?xml version=\"1.0\"?>\n"
            "<psf:PrintTicket xmlns:psf=\"F\" xmlns:xsd=\"XSD\" xmlns:psk=\"K\" xmlns:xsi=\"XSI\">"
            "<psf:ParameterInit name=\"psk:Copies\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
            "</psf:ParameterInit></psf:PrintTicket>\n");
}

}  // namespace
}  // namespace xmltest
