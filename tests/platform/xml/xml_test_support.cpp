/*
 * Backs the XML tests with helpers that make DOM documents and SAX readers through
 * CoCreateInstance, convert between UTF-8 and UTF-16, wrap values in VARIANTs and read nodes back
 * as UTF-8. Each getter passes a Bstr's address for the service to fill, and the Bstr frees that
 * string when it leaves scope. Failures are reported through gtest EXPECT checks, so most helpers
 * still return after a failed call, often with a null pointer or an empty string. CByteStream
 * serves a fixed byte string through Read, with a cap on each call and an optional point after
 * which every read fails.
 */
#include "tests/platform/xml/xml_test_support.h"

#include <algorithm>
#include <cstring>

#include "platform/com/variant.h"
#include "platform/xml/classes.h"
#include "platform/xml/utf.h"

namespace xmltest {

// Balances the CoInitializeEx in SetUp, so each test leaves the apartment it entered.
void XmlTest::TearDown() { CoUninitialize(); }

std::string Utf8(std::u16string_view text) {
  std::string out;
  EXPECT_TRUE(xmlsvc::Utf8FromUtf16(text, out));
  return out;
}

std::u16string Utf16(std::string_view text) {
  std::u16string out;
  EXPECT_TRUE(xmlsvc::Utf16FromUtf8(text, out));
  return out;
}

Bstr::Bstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
Bstr::Bstr(const std::string& utf8) : Bstr(Utf16(utf8)) {}
// A null BSTR reads as an empty string.
std::string Bstr::Utf8() const { return xmltest::Utf8(text_ ? std::u16string_view(text_, SysStringLen(text_)) : u""); }

// The VARIANT holds the pointer as given, not a copy, so the caller still owns the string and must
// not VariantClear the result.
VARIANT BstrVariant(BSTR text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text;
  return value;
}

VARIANT UnknownVariant(IUnknown* object) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UNKNOWN;
  value.punkVal = object;
  return value;
}

VARIANT IntVariant(LONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

CComPtr<IXMLDOMDocument2> NewDocument() {
  CComPtr<IXMLDOMDocument2> document;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                             reinterpret_cast<void**>(&document)),
            S_OK);
  return document;
}

CComPtr<ISAXXMLReader> NewReader() {
  CComPtr<ISAXXMLReader> reader;
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                             reinterpret_cast<void**>(&reader)),
            S_OK);
  return reader;
}

CComPtr<IXMLDOMDocument2> Parse(const std::string& xml, bool preserveWhiteSpace) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  // NewDocument has already recorded the failure; returning the null pointer skips the calls
  // below.
  if (!document) return document;
  document->put_preserveWhiteSpace(preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE);
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(document->loadXML(Bstr(xml), &ok), S_OK) << xml;
  EXPECT_EQ(ok, VARIANT_TRUE);
  return document;
}

std::string XmlOf(IXMLDOMNode* node) {
  Bstr text;
  EXPECT_EQ(node->get_xml(&text), S_OK);
  return text.Utf8();
}

std::string NameOf(IXMLDOMNode* node) {
  Bstr text;
  EXPECT_EQ(node->get_nodeName(&text), S_OK);
  return text.Utf8();
}

std::string TextOf(IXMLDOMNode* node) {
  Bstr text;
  EXPECT_EQ(node->get_text(&text), S_OK);
  return text.Utf8();
}

std::string AttributeOf(IXMLDOMNode* node, const std::string& name) {
  CComPtr<IXMLDOMElement> element = AsElement(node);
  VARIANT value;
  const HRESULT hr = element->getAttribute(Bstr(name), &value);
  // S_FALSE means the attribute is missing; the value must then be VT_NULL, and the literal
  // "<absent>" is returned instead of a value.
  if (hr == S_FALSE) {
    EXPECT_EQ(value.vt, VT_NULL);
    return "<absent>";
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(value.vt, VT_BSTR);
  std::string text = Utf8(value.bstrVal ? std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)) : u"");
  VariantClear(&value);
  return text;
}

std::vector<std::string> AttributeList(IXMLDOMNode* element) {
  std::vector<std::string> names;
  CComPtr<IXMLDOMNamedNodeMap> map;
  EXPECT_EQ(element->get_attributes(&map), S_OK);
  if (!map) return names;
  map->reset();
  CComPtr<IXMLDOMNode> item;
  // The loop ends on any result other than S_OK; each item is released at the bottom so nextNode
  // can fill the pointer again.
  while (map->nextNode(&item) == S_OK) {
    VARIANT value;
    EXPECT_EQ(item->get_nodeValue(&value), S_OK);
    names.push_back(NameOf(item) + "=" +
                    Utf8(value.bstrVal ? std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)) : u""));
    VariantClear(&value);
    item.Release();
  }
  return names;
}

CComPtr<IXMLDOMNode> SelectOne(IXMLDOMNode* context, const std::string& xpath) {
  CComPtr<IXMLDOMNode> node;
  const HRESULT hr = context->selectSingleNode(Bstr(xpath), &node);
  // S_FALSE means no node matched, and node is then left null.
  EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << xpath << " gave " << std::hex << hr;
  return node;
}

CComPtr<IXMLDOMElement> AsElement(IXMLDOMNode* node) {
  CComPtr<IXMLDOMElement> element;
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), S_OK);
  return element;
}

void SetNamespaces(IXMLDOMDocument2* document, const std::string& bindings) {
  Bstr value(bindings);
  // value outlives the call and frees its own string, so the borrowed VARIANT is not cleared here.
  ASSERT_EQ(document->setProperty(Bstr(std::string("SelectionNamespaces")), BstrVariant(value)), S_OK);
}

CByteStream::CByteStream(std::string bytes, ULONG chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}

void CByteStream::FailAfter(std::size_t bytes, HRESULT failure) {
  failAfter_ = bytes;
  failure_ = failure;
}

HRESULT CByteStream::Read(void* buffer, ULONG count, ULONG* read) {
  ++reads_;
  if (read) *read = 0;
  // Once failAfter_ bytes have gone out, every read answers failure_ with nothing read; while
  // failAfter_ is npos this never happens.
  if (position_ >= failAfter_) return failure_;
  // Example: 20 bytes, chunk 7, count 10 and FailAfter(10): the first read gives 7, the second
  // min(7, 10 - 7) = 3, and the third fails.
  std::size_t n = std::min<std::size_t>({count, chunk_, bytes_.size() - position_});
  if (failAfter_ != std::string::npos) n = std::min(n, failAfter_ - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (read) *read = static_cast<ULONG>(n);
  // Any short read answers S_FALSE, including the empty one at the end of the bytes.
  return n == count ? S_OK : S_FALSE;
}

CComPtr<CByteStream> ByteStream(std::string bytes, ULONG chunk) {
  CComPtr<CByteStream> stream;
  stream.Attach(new CByteStream(std::move(bytes), chunk));
  return stream;
}

std::string Drain(IStream* stream) {
  std::string bytes;
  char buffer[7];  // small on purpose: reads continue across calls
  while (true) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
    EXPECT_TRUE(SUCCEEDED(hr));
    bytes.append(buffer, got);
    // A zero-byte read ends the loop even when the stream answered S_FALSE.
    if (got == 0 || FAILED(hr)) return bytes;
  }
}

}  // namespace xmltest
