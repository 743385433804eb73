#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"

#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/xml/classes.h"
#include "platform/xml/utf.h"

namespace comptest {

namespace {

// A BSTR that frees itself.
class CBstr {
 public:
  // Owns the BSTR it holds and frees it on destruction; copying is deleted so the string is freed
  // exactly once.
  explicit CBstr(const std::string& utf8) : text_(xmlsvc::AllocBstrFromUtf8(utf8)) {}
  CBstr() = default;
  ~CBstr() { SysFreeString(text_); }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  operator BSTR() const { return text_; }  // NOLINT: passes like the raw string
  // Lets a COM call write a string into this object, which then owns it.
  BSTR* Out() { return &text_; }

 private:
  BSTR text_ = nullptr;
};

}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string out;
  EXPECT_TRUE(xmlsvc::Utf8FromUtf16(text, out));
  return out;
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  EXPECT_TRUE(xmlsvc::Utf16FromUtf8(text, out));
  return out;
}

WatermarkParams A4Params(const LONG* resolution) {
  WatermarkParams params;
  EXPECT_EQ(S_OK, InitWatermarkParams(&params, resolution));
  // Four characters, to match the four glyphs of kCopyGlyphs.
  EXPECT_EQ(S_OK, params.settings.text.AssignCopy(u"COPY"));
  return params;
}

WatermarkText MeasuredText(double width, double height, double heightWithoutDescent, int pointSize) {
  WatermarkText text;
  text.pointSize = pointSize;
  text.glyphs = kCopyGlyphs;
  // Four one-to-one clusters, so clusters and glyphs agree with the four-character text.
  text.clusters = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  text.width = width;
  text.height = height;
  text.heightWithoutDescent = heightWithoutDescent;
  return text;
}

// ASSERT stops the test if the apartment cannot be entered; S_FALSE (already initialised) also
// counts as success.
void CompositionTest::SetUp() { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }

void CompositionTest::TearDown() { CoUninitialize(); }

CComPtr<IXMLDOMDocument2> ParseMarkup(std::u16string_view markup) {
  CComPtr<IXMLDOMDocument2> document;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&document)));
  // If the DOM could not be created, the null document goes back to callers, whose query helpers
  // handle null.
  if (!document) return document;
  // The explicit length copies exactly the view's characters without relying on a terminator.
  BSTR text = SysAllocStringLen(markup.data(), static_cast<UINT>(markup.size()));
  VARIANT_BOOL parsed = VARIANT_FALSE;
  const HRESULT hr = document->loadXML(text, &parsed);
  SysFreeString(text);
  if (hr != S_OK || parsed != VARIANT_TRUE) {
    CComPtr<IXMLDOMParseError> error;
    CBstr reason;
    // The parser's reason and the whole markup go into the failure message so a bad build can be
    // read directly.
    if (SUCCEEDED(document->get_parseError(&error))) error->get_reason(reason.Out());
    ADD_FAILURE() << "markup does not parse: " << Utf8(xmlsvc::ViewOf(reason)) << "\n" << Utf8(markup);
    return {};
  }
  VARIANT namespaces;
  VariantInit(&namespaces);
  namespaces.vt = VT_BSTR;
  // SelectionNamespaces takes space-separated xmlns declarations; these bind the prefixes that
  // callers' XPath expressions use.
  namespaces.bstrVal = xmlsvc::AllocBstrFromUtf8(std::string("xmlns:xps='") + kXpsNamespace + "' xmlns:x='" +
                                                 kKeyNamespace + "'");
  EXPECT_EQ(S_OK, document->setProperty(CBstr("SelectionNamespaces"), namespaces));
  // Frees the BSTR the variant holds.
  VariantClear(&namespaces);
  return document;
}

std::string SelectText(IXMLDOMNode* context, const char* expression) {
  if (!context) return "<no document>";
  CComPtr<IXMLDOMNode> node;
  // selectSingleNode answers S_FALSE when nothing matches, so any result other than S_OK counts as
  // no node.
  if (context->selectSingleNode(CBstr(expression), &node) != S_OK) return "<none>";
  CBstr text;
  EXPECT_EQ(S_OK, node->get_text(text.Out()));
  return Utf8(xmlsvc::ViewOf(text));
}

long CountNodes(IXMLDOMNode* context, const char* expression) {
  if (!context) return -1;
  CComPtr<IXMLDOMNodeList> nodes;
  // -1 keeps a failed query apart from a query that matched zero nodes.
  if (FAILED(context->selectNodes(CBstr(expression), &nodes))) return -1;
  LONG length = 0;
  EXPECT_EQ(S_OK, nodes->get_length(&length));
  return length;
}

}  // namespace comptest
