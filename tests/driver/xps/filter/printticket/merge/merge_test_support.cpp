/*
 * These helpers move tickets between UTF-16 text, UTF-8 bytes, memory streams and MSXML documents,
 * and they render a parsed ticket as the compact Outline and Declarations strings. Merge passes
 * both tickets to MergePrintTicket as streams and reads back the result stream. When that stream
 * holds bytes that parse, Merge also records the outline and declarations of the result, so each
 * later MergeRun field is filled only if the step before it succeeded. Failures inside the helpers
 * are reported with EXPECT, so a test keeps running and the helper returns whatever it has.
 */
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"

#include "driver/xps/filter/printticket/ticket_merge.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

namespace {

// TextOf takes ownership of a BSTR returned through an out-parameter and frees it, so each get_
// result must pass through here exactly once. A null BSTR gives the empty string.
std::u16string TextOf(BSTR text) {
  std::u16string copy = text ? std::u16string(text) : std::u16string();
  SysFreeString(text);
  return copy;
}

// NodeName returns the qualified name as written, such as psf:Feature.
std::u16string NodeName(IXMLDOMNode* node) {
  BSTR name = nullptr;
  EXPECT_EQ(node->get_nodeName(&name), S_OK);
  return TextOf(name);
}

// The attribute's qualified name and text, for every attribute whose local
// name is localName.
std::vector<std::pair<std::u16string, std::u16string>> AttributesNamed(IXMLDOMNode* node,
                                                                       std::u16string_view localName) {
  std::vector<std::pair<std::u16string, std::u16string>> found;
  CComPtr<IXMLDOMNamedNodeMap> attributes;
  // Any result other than S_OK leaves the list empty and does not fail the test.
  if (node->get_attributes(&attributes) != S_OK) return found;
  LONG count = 0;
  EXPECT_EQ(attributes->get_length(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> attribute;
    EXPECT_EQ(attributes->get_item(i, &attribute), S_OK);
    BSTR base = nullptr;
    EXPECT_EQ(attribute->get_baseName(&base), S_OK);
    const std::u16string name = NodeName(attribute);
    // Namespace declarations are skipped even when their local part matches, so a root that
    // declares xmlns:name adds no bracketed entry to its outline.
    if (TextOf(base) != localName || name.starts_with(u"xmlns")) continue;
    BSTR text = nullptr;
    EXPECT_EQ(attribute->get_text(&text), S_OK);
    found.emplace_back(name, TextOf(text));
  }
  return found;
}

// Known namespaces are shown by role. Any other URI, such as urn:x, is returned as written.
std::u16string Role(const std::u16string& uri) {
  const struct {
    const WCHAR* uri;
    const char16_t* role;
  } roles[] = {
      {kFrameworkNamespaceUri, u"FW"},       {kKeywordsNamespaceUri, u"PSK"},
      {kPrivateDevmodeNamespaceUri, u"DM"},  {kPrivateKeywordsNamespaceUri, u"QX"},
      {kSchemaInstanceNamespaceUri, u"XSI"}, {kSchemaNamespaceUri, u"XSD"},
  };
  for (const auto& entry : roles) {
    if (uri == entry.uri) return entry.role;
  }
  return uri;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A surrogate pair becomes one code point. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, which is written as F0 9F 98 80. A high surrogate that ends the text is encoded
    // alone as three bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

CComPtr<IStream> StreamOf(const std::string& bytes) {
  CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // With TRUE the stream frees its memory when it is released. When bytes is empty nothing is
  // written, which leaves an empty stream.
  if (!bytes.empty()) {
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  }
  LARGE_INTEGER start{};
  // Rewinding is needed because Write leaves the position after the bytes, and readers start from
  // the current position.
  EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  return stream;
}

std::string BytesOf(IStream* stream) {
  LARGE_INTEGER start{};
  // The stream is rewound first, so all of it is read even right after a write. Reading stops at
  // the first failed or zero-byte read.
  EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(buffer, sizeof(buffer), &read)) || read == 0) break;
    bytes.append(buffer, read);
  }
  return bytes;
}

// Outline renders a node recursively. It writes the node's name, then each name attribute's text
// in brackets, then either a Value's type and text or the node's element children in braces,
// separated by one space.
std::u16string Outline(IXMLDOMNode* node) {
  std::u16string text = NodeName(node);
  for (const auto& [name, value] : AttributesNamed(node, u"name")) text += u"[" + value + u"]";
  BSTR base = nullptr;
  EXPECT_EQ(node->get_baseName(&base), S_OK);
  // A Value ends the recursion and its whole text is taken. Its type attribute keeps its qualified
  // name, so a renamed instance prefix such as inst:type is visible.
  if (TextOf(base) == u"Value") {
    for (const auto& [name, value] : AttributesNamed(node, u"type")) text += u"(" + name + u"=" + value + u")";
    BSTR content = nullptr;
    EXPECT_EQ(node->get_text(&content), S_OK);
    text += u"=" + TextOf(content);
    return text;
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
    // Text, comments and other non-element children leave no mark in the outline.
    if (type != NODE_ELEMENT) continue;
    if (!inner.empty()) inner += u" ";
    inner += Outline(child);
  }
  if (!inner.empty()) text += u"{" + inner + u"}";
  return text;
}

std::vector<std::u16string> Declarations(IXMLDOMDocument2* dom) {
  std::vector<std::u16string> declarations;
  CComPtr<IXMLDOMElement> root;
  if (dom->get_documentElement(&root) != S_OK) return declarations;
  CComPtr<IXMLDOMNamedNodeMap> attributes;
  EXPECT_EQ(root->get_attributes(&attributes), S_OK);
  LONG count = 0;
  EXPECT_EQ(attributes->get_length(&count), S_OK);
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> attribute;
    EXPECT_EQ(attributes->get_item(i, &attribute), S_OK);
    const std::u16string name = NodeName(attribute);
    // Only prefixed declarations count, so a default xmlns is left out. substr(6) removes the
    // xmlns: part.
    if (!name.starts_with(u"xmlns:")) continue;
    BSTR uri = nullptr;
    EXPECT_EQ(attribute->get_text(&uri), S_OK);
    declarations.push_back(name.substr(6) + u"=" + Role(TextOf(uri)));
  }
  return declarations;
}

MergeRun MergeTest::Merge(const std::string& base, const std::string& delta, LONG scope) {
  MergeRun run;
  CComPtr<IStream> result;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &result), S_OK);
  BSTR message = reinterpret_cast<BSTR>(&run);  // must be overwritten
  run.result = MergePrintTicket(StreamOf(base), StreamOf(delta), scope, result, &message);
  run.message = TextOf(message);
  run.output = BytesOf(result);
  // When the output is empty or does not parse, dom, outline and declarations keep their defaults,
  // but result and message can still be checked.
  if (run.output.empty()) return run;
  run.dom = ParseBytes(run.output);
  if (!run.dom) return run;
  run.outline = Outline(Root(run.dom));
  run.declarations = Declarations(run.dom);
  return run;
}

MergeRun MergeTest::Merge(std::u16string_view base, std::u16string_view delta, LONG scope) {
  return Merge(Utf8(base), Utf8(delta), scope);
}

CComPtr<IXMLDOMDocument2> MergeTest::ParseBytes(const std::string& bytes) {
  CComPtr<IXMLDOMDocument2> dom;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                             reinterpret_cast<void**>(&dom)),
            S_OK);
  if (!dom) return nullptr;
  CComPtr<IStream> stream = StreamOf(bytes);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The variant borrows stream's pointer without taking a reference of its own, and it is never
  // cleared, so stream remains the owner until this function returns.
  source.punkVal = stream.Get();
  VARIANT_BOOL parsed = VARIANT_FALSE;
  EXPECT_EQ(dom->load(source, &parsed), S_OK);
  EXPECT_EQ(parsed, VARIANT_TRUE) << "does not parse: " << bytes;
  // When the load fails, the test fails and this returns null, which callers treat as no document.
  return parsed == VARIANT_TRUE ? dom : nullptr;
}

CComPtr<IXMLDOMNode> MergeTest::Root(IXMLDOMDocument2* dom) {
  CComPtr<IXMLDOMElement> root;
  EXPECT_EQ(dom->get_documentElement(&root), S_OK);
  return CComPtr<IXMLDOMNode>(root.Get());
}
