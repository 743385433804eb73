// The DOM's nodes: what each kind reports, moving and removing nodes, text,
// serialisation and its round trip, the document's IStream view and the
// lifetime of node objects.

#include "platform/com/variant.h"
#include "tests/platform/xml/xml_test_support.h"
#include "tests/support/case_name.h"

namespace xmltest {
namespace {

constexpr const char* kMixed =
    "<?keep this?><r xmlns:p=\"P\" p:a=\"1\"><p:e>t&amp;x<![CDATA[c<d]]><!--note--></p:e></r>";

struct NodeCase {
  const char* name;
  const char* xpath;  // selects the node from the document
  DOMNodeType type;
  const char* nodeName;
  const char* baseName;
  const char* namespaceUri;
  const char* value;  // nodeValue, or "<null>" for VT_NULL
  const char* text;
};

class DomNodeKinds : public XmlTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(DomNodeKinds, ReportWhatTheyAre) {
  const NodeCase& row = GetParam();
  CComPtr<IXMLDOMDocument2> document = Parse(kMixed, true);
  SetNamespaces(document, "xmlns:p='P'");
  CComPtr<IXMLDOMNode> node = SelectOne(document, row.xpath);
  ASSERT_TRUE(node);
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(node->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, row.type);
  EXPECT_EQ(NameOf(node), row.nodeName);
  Bstr baseName;
  EXPECT_EQ(node->get_baseName(&baseName), S_OK);
  EXPECT_EQ(baseName.Utf8(), row.baseName);
  Bstr uri;
  EXPECT_EQ(node->get_namespaceURI(&uri), S_OK);
  EXPECT_EQ(uri.Utf8(), row.namespaceUri);
  VARIANT value;
  EXPECT_EQ(node->get_nodeValue(&value), S_OK);
  if (value.vt == VT_NULL) {
    EXPECT_STREQ(row.value, "<null>");
  } else {
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(Utf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal))), row.value);
  }
  VariantClear(&value);
  EXPECT_EQ(TextOf(node), row.text);
  // Every node here is untyped: its typed value is its text.
  ASSERT_EQ(node->get_nodeTypedValue(&value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(Utf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal))), row.text);
  VariantClear(&value);
}

const NodeCase kNodeCases[] = {
    {"Document", "/", NODE_DOCUMENT, "#document", "", "", "<null>", "t&xc<d"},
    {"Element", "/r/p:e", NODE_ELEMENT, "p:e", "e", "P", "<null>", "t&xc<d"},
    {"Attribute", "/r/@p:a", NODE_ATTRIBUTE, "p:a", "a", "P", "1", "1"},
    {"Text", "/r/p:e/text()", NODE_TEXT, "#text", "", "", "t&x", "t&x"},
    {"CData", "/r/p:e/node()[2]", NODE_CDATA_SECTION, "#cdata-section", "", "", "c<d", "c<d"},
    {"Comment", "/r/p:e/comment()", NODE_COMMENT, "#comment", "", "", "note", "note"},
    {"Instruction", "/processing-instruction()", NODE_PROCESSING_INSTRUCTION, "keep", "keep", "", "this", "this"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DomNodeKinds, ::testing::ValuesIn(kNodeCases), CaseName());

// Appending moves a node out of its current parent, and removing it detaches it. Each call below
// that is refused must leave the tree as it was, which the final serialisation confirms.
TEST_F(XmlTest, ChildrenMoveAndDetach) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r><a><x/></a><b/></r>");
  CComPtr<IXMLDOMNode> a = SelectOne(document, "/r/a");
  CComPtr<IXMLDOMNode> b = SelectOne(document, "/r/b");
  CComPtr<IXMLDOMNode> x = SelectOne(document, "//x");

  // Appending a node that has a parent moves it.
  CComPtr<IXMLDOMNode> appended;
  // x is under a, so appending it to b also takes it out of a, and a then serialises as the empty
  // <a/>.
  EXPECT_EQ(b->appendChild(x, &appended), S_OK);
  EXPECT_EQ(NameOf(appended), "x");
  // XmlOf of a document adds the XML declaration, a newline after it and a newline after the root
  // element.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<r><a/><b><x/></b></r>\n");

  // A removed node stays usable and may come back.
  CComPtr<IXMLDOMNode> removed;
  EXPECT_EQ(b->removeChild(x, &removed), S_OK);
  EXPECT_EQ(NameOf(removed), "x");
  CComPtr<IXMLDOMNode> parent;
  // A detached node has no parent: the call returns S_FALSE rather than an error.
  EXPECT_EQ(x->get_parentNode(&parent), S_FALSE);
  // A detached node still serialises on its own, without the declaration that XmlOf adds for a
  // document.
  EXPECT_EQ(XmlOf(x), "<x/>");
  // The out parameter of appendChild may be null when the caller does not need the result.
  EXPECT_EQ(a->appendChild(x, nullptr), S_OK);
  EXPECT_EQ(x->get_parentNode(&parent), S_OK);
  EXPECT_EQ(NameOf(parent), "a");

  // What cannot be appended or removed.
  CComPtr<IXMLDOMNode> root = SelectOne(document, "/r");
  CComPtr<IXMLDOMNode> attribute;
  // Gives a an attribute n so the refusals below can include an attribute node.
  EXPECT_EQ(AsElement(a)->setAttribute(Bstr(std::string("n")), BstrVariant(Bstr(std::string("1")))), S_OK);
  attribute = SelectOne(document, "//@n");
  // root is an ancestor of x, so appending it under x would make a cycle.
  EXPECT_EQ(x->appendChild(root, nullptr), E_INVALIDARG);       // an ancestor
  EXPECT_EQ(x->appendChild(x, nullptr), E_INVALIDARG);          // itself
  EXPECT_EQ(b->appendChild(attribute, nullptr), E_INVALIDARG);  // an attribute
  EXPECT_EQ(b->appendChild(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(attribute->appendChild(b, nullptr), E_INVALIDARG);  // cannot hold children
  // x went back under a above, so it is no longer b's child.
  EXPECT_EQ(b->removeChild(x, nullptr), E_INVALIDARG);          // not its child
  CComPtr<IXMLDOMDocument2> other = Parse("<o/>");
  CComPtr<IXMLDOMNode> foreign = SelectOne(other, "/o");
  // A node of another document is refused rather than being brought across.
  EXPECT_EQ(b->appendChild(foreign, nullptr), E_INVALIDARG);
  // A second document element.
  CComPtr<IXMLDOMNode> extra;
  Bstr none;
  // The node type goes in as an integer VARIANT, and the empty Bstr serves as the namespace URI.
  ASSERT_EQ(document->createNode(IntVariant(NODE_ELEMENT), Bstr(std::string("extra")), none, &extra), S_OK);
  // r is already the document element, so a second element gives E_FAIL rather than the
  // E_INVALIDARG of the refusals above.
  EXPECT_EQ(document->appendChild(extra, nullptr), E_FAIL);
  // The refused calls changed nothing: x is back under a, a carries n="1", and b is empty.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<r><a n=\"1\"><x/></a><b/></r>\n");
}

TEST_F(XmlTest, ABuiltDocumentGetsItsElement) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  CComPtr<IXMLDOMElement> missing;
  // A new document has no document element yet, so the call returns S_FALSE.
  EXPECT_EQ(document->get_documentElement(&missing), S_FALSE);
  CComPtr<IXMLDOMNode> root;
  Bstr none;
  ASSERT_EQ(document->createNode(IntVariant(NODE_ELEMENT), Bstr(std::string("built")), none, &root), S_OK);
  CComPtr<IXMLDOMNode> text;
  ASSERT_EQ(document->createNode(IntVariant(NODE_TEXT), none, none, &text), S_OK);
  ASSERT_EQ(text->put_text(Bstr(std::string("a<b"))), S_OK);
  // A text node cannot be a direct child of the document.
  EXPECT_EQ(document->appendChild(text, nullptr), E_INVALIDARG);
  EXPECT_EQ(root->appendChild(text, nullptr), S_OK);
  EXPECT_EQ(document->appendChild(root, nullptr), S_OK);
  // put_text stores the raw "a<b", and serialisation escapes the < as &lt;.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<built>a&lt;b</built>\n");
}

// childNodes is live: the ticket merge walks it by index and adjusts the
// index when a child goes.
TEST_F(XmlTest, ChildListsFollowTheTree) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r><a/><b/><c/><d/></r>");
  CComPtr<IXMLDOMNode> root = SelectOne(document, "/r");
  CComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(root->get_childNodes(&children), S_OK);
  LONG length = 0;
  ASSERT_EQ(children->get_length(&length), S_OK);
  std::vector<std::string> visited;
  // length is read once, so when a child is removed both i and length step back, because the live
  // list shifts the later children down one place. Trace: at i=1 b is removed and i stays 1, now
  // c; c is removed and i stays 1, now d. visited ends as a, b, c, d.
  for (LONG i = 0; i < length; ++i) {
    CComPtr<IXMLDOMNode> child;
    ASSERT_EQ(children->get_item(i, &child), S_OK);
    visited.push_back(NameOf(child));
    if (NameOf(child) == "b" || NameOf(child) == "c") {
      ASSERT_EQ(root->removeChild(child, nullptr), S_OK);
      --i;
      --length;
    }
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(children->get_length(&length), S_OK);
  // The live list now holds only a and d.
  EXPECT_EQ(length, 2);
  VARIANT_BOOL has = VARIANT_FALSE;
  EXPECT_EQ(root->hasChildNodes(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);
  CComPtr<IXMLDOMNode> leaf = SelectOne(document, "/r/a");
  // For a node without children the call returns S_FALSE as well as VARIANT_FALSE.
  EXPECT_EQ(leaf->hasChildNodes(&has), S_FALSE);
  EXPECT_EQ(has, VARIANT_FALSE);
  CComPtr<IXMLDOMNamedNodeMap> noMap;
  CComPtr<IXMLDOMNode> text;
  Bstr none;
  ASSERT_EQ(document->createNode(IntVariant(NODE_TEXT), none, none, &text), S_OK);
  // A text node has no attribute map: the call gives S_FALSE and leaves the pointer null.
  EXPECT_EQ(text->get_attributes(&noMap), S_FALSE);
  EXPECT_FALSE(noMap);
}

TEST_F(XmlTest, PutTextReplacesChildrenThatStayUsable) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r><v>old<i/></v></r>");
  CComPtr<IXMLDOMNode> value = SelectOne(document, "/r/v");
  CComPtr<IXMLDOMNode> oldChild = SelectOne(document, "/r/v/i");
  // put_text replaces all the children of v, both the text "old" and the element i.
  ASSERT_EQ(value->put_text(Bstr(std::string("new & \"quoted\""))), S_OK);
  // In content only the & is escaped; double quotes are left as they are.
  EXPECT_EQ(XmlOf(value), "<v>new &amp; \"quoted\"</v>");
  // The replaced child survives, detached, and still serialises.
  EXPECT_EQ(XmlOf(oldChild), "<i/>");
  // An empty string leaves v with no children, so it serialises self-closing.
  EXPECT_EQ(value->put_text(Bstr(std::string())), S_OK);
  EXPECT_EQ(XmlOf(value), "<v/>");
  // put_text on the document itself is refused with E_FAIL.
  EXPECT_EQ(document->put_text(Bstr(std::string("x"))), E_FAIL);
  // U+0007 is not a character that XML 1.0 allows, so the text is refused with E_INVALIDARG.
  Bstr bad(std::u16string{u'a', 0x0007});
  EXPECT_EQ(value->put_text(bad), E_INVALIDARG);
}

// Values and text with every character serialisation must escape come back
// unchanged after a round trip through the text.
TEST_F(XmlTest, SerialisationRoundTripsAwkwardText) {
  // awkward covers the five markup characters, then tab, newline and carriage return, which
  // line-end and attribute normalisation would otherwise change. It also covers the CDATA
  // terminator "]]>" and one three-byte and one four-byte UTF-8 sequence; the four-byte one
  // becomes a surrogate pair in the BSTR.
  const std::string awkward = "a&b<c>d\"e'f\tg\nh\ri ]]> \xE2\x82\xAC \xF0\x9F\x98\x80";
  CComPtr<IXMLDOMDocument2> document = Parse("<r><t/><c><![CDATA[x]]></c></r>");
  CComPtr<IXMLDOMNode> element = SelectOne(document, "/r/t");
  Bstr value(awkward);
  // The same value goes into three places: an attribute, element text and the content of a CDATA
  // section.
  ASSERT_EQ(AsElement(element)->setAttribute(Bstr(std::string("v")), BstrVariant(value)), S_OK);
  ASSERT_EQ(element->put_text(value), S_OK);
  CComPtr<IXMLDOMNode> cdata = SelectOne(document, "/r/c/node()");
  // A CDATA section cannot hold "]]>" as it is, so serialisation must write this value in some
  // other form for it to survive the reparse.
  ASSERT_EQ(cdata->put_nodeValue(BstrVariant(value)), S_OK);

  CComPtr<IXMLDOMDocument2> again = Parse(XmlOf(document), true);
  EXPECT_EQ(AttributeOf(SelectOne(again, "/r/t"), "v"), awkward);
  EXPECT_EQ(TextOf(SelectOne(again, "/r/t")), awkward);
  // The text of c is its CDATA content.
  EXPECT_EQ(TextOf(SelectOne(again, "/r/c")), awkward);
}

TEST_F(XmlTest, CommentsAndInstructionsRefuseTextThatWouldEndThem) {
  CComPtr<IXMLDOMDocument2> document = Parse("<?pi data?><r><!--c--></r>");
  CComPtr<IXMLDOMNode> comment = SelectOne(document, "//comment()");
  CComPtr<IXMLDOMNode> instruction = SelectOne(document, "/processing-instruction()");
  // A comment cannot contain "--", and one ending in "-" would serialise as "--->". "?>" would end
  // a processing instruction early.
  Bstr dashes(std::string("a--b"));
  Bstr trailing(std::string("a-"));
  Bstr closing(std::string("x?>y"));
  EXPECT_EQ(comment->put_nodeValue(BstrVariant(dashes)), E_INVALIDARG);
  EXPECT_EQ(comment->put_nodeValue(BstrVariant(trailing)), E_INVALIDARG);
  EXPECT_EQ(instruction->put_nodeValue(BstrVariant(closing)), E_INVALIDARG);
  // The refused values left both nodes unchanged.
  EXPECT_EQ(XmlOf(document), "<?xml version=\"1.0\"?>\n<?pi data?>\n<r><!--c--></r>\n");
  CComPtr<IXMLDOMNode> root = SelectOne(document, "/r");
  // An element has no node value to set: E_FAIL, where the bad content above gave E_INVALIDARG.
  EXPECT_EQ(root->put_nodeValue(BstrVariant(dashes)), E_FAIL);
}

// The document as a stream: its serialisation in UTF-8, taken again when
// reading starts over, read-only, and the document's own identity.
TEST_F(XmlTest, DocumentStreamHoldsTheSerialisation) {
  CComPtr<IXMLDOMDocument2> document = Parse("<r>caf\xC3\xA9</r>");
  CComPtr<IStream> stream;
  ASSERT_EQ(document->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)), S_OK);
  // Drain reads until the end, so the first drain yields the whole serialisation.
  EXPECT_EQ(Drain(stream), XmlOf(document));
  // The position is now at the end, so a second drain yields nothing.
  EXPECT_EQ(Drain(stream), "");  // at the end

  // The content is changed after the stream has been read; the change shows up only once the seek
  // below restarts reading.
  ASSERT_EQ(SelectOne(document, "/r")->put_text(Bstr(std::string("changed"))), S_OK);
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 0u);
  const std::string text = Drain(stream);
  EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<r>changed</r>\n");

  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  // The size is in bytes of the UTF-8 text, so the two-byte é of the original counted twice before
  // the change.
  EXPECT_EQ(stat.cbSize.QuadPart, text.size());
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, text.size());
  LARGE_INTEGER back{};
  // Eight bytes back from the end lands on the start of "ged</r>\n", which is exactly 8 bytes
  // long.
  back.QuadPart = -8;
  ASSERT_EQ(stream->Seek(back, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(Drain(stream), "ged</r>\n");
  back.QuadPart = -1;
  // A negative absolute position is refused.
  EXPECT_EQ(stream->Seek(back, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);

  // written is preset to a non-zero value to show that a refused Write resets it to 0.
  ULONG written = 5;
  EXPECT_EQ(stream->Write("x", 1, &written), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(written, 0u);

  CComPtr<IStream> copy;
  // With a null handle and TRUE, the call creates a growable memory stream that frees its memory
  // on release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &copy), S_OK);
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER all{};
  // A count with all bits set copies everything up to the end of the stream.
  all.QuadPart = ~0ull;
  ASSERT_EQ(stream->CopyTo(copy, all, nullptr, nullptr), S_OK);
  ASSERT_EQ(copy->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(Drain(copy), text);

  // A parse of the stream is a copy of the document, as the ticket stack
  // makes them.
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IXMLDOMDocument2> reloaded = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  // load accepts the stream wrapped as an IUnknown in a VARIANT.
  EXPECT_EQ(reloaded->load(UnknownVariant(stream), &ok), S_OK);
  EXPECT_EQ(XmlOf(reloaded), XmlOf(document));

  // The stream is a view of the document: its identity is the document's.
  CComPtr<IUnknown> viaStream;
  CComPtr<IUnknown> viaDocument;
  ASSERT_EQ(stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaStream)), S_OK);
  ASSERT_EQ(document->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaDocument)), S_OK);
  // COM identity is defined by the IUnknown pointer, so the stream's and the document's IUnknown
  // pointers must be equal.
  EXPECT_EQ(viaStream.Get(), viaDocument.Get());
  CComPtr<ISequentialStream> sequential;
  // IStream derives from ISequentialStream, so that interface must be available as well.
  EXPECT_EQ(stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)), S_OK);
}

// Node objects keep what they need alive: the document, and the nodes of
// content a later load replaced.
TEST_F(XmlTest, NodesOutliveTheirDocumentAndItsReloads) {
  CComPtr<IXMLDOMDocument2> document = Parse("<old><kept a=\"1\">x</kept></old>");
  CComPtr<IXMLDOMNode> kept = SelectOne(document, "/old/kept");
  CComPtr<IXMLDOMNode> oldRoot = SelectOne(document, "/old");
  VARIANT_BOOL ok = VARIANT_FALSE;
  // loadXML replaces the whole content, yet kept, taken from the old content, still serialises
  // with its attribute and text.
  ASSERT_EQ(document->loadXML(Bstr(std::string("<new/>")), &ok), S_OK);
  EXPECT_EQ(XmlOf(kept), "<kept a=\"1\">x</kept>");
  CComPtr<IXMLDOMNode> parent;
  EXPECT_EQ(oldRoot->get_parentNode(&parent), S_FALSE);  // no longer the document's
  CComPtr<IXMLDOMNode> newRoot = SelectOne(document, "/new");
  // kept belongs to the replaced content, not the current tree, so it is refused like a node of
  // another document.
  EXPECT_EQ(newRoot->appendChild(kept, nullptr), E_INVALIDARG);

  // Only the test's own reference to the document is dropped. newRoot still reports a parent named
  // #document, so the node keeps its document alive.
  document.Release();
  EXPECT_EQ(XmlOf(newRoot), "<new/>");
  EXPECT_EQ(newRoot->get_parentNode(&parent), S_OK);
  EXPECT_EQ(NameOf(parent), "#document");
  EXPECT_EQ(TextOf(kept), "x");
}

}  // namespace
}  // namespace xmltest
