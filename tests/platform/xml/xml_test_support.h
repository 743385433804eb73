#pragma once
// Helpers shared by the XML service tests: an apartment for each test,
// documents and readers made through CoCreateInstance, text conversions,
// and a byte stream that can trickle or fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/xml/dom.h"
#include "platform/xml/sax.h"

namespace xmltest {

// Every test runs inside a single-threaded apartment, as the filter does.
class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override;
};

// A BSTR that frees itself.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::u16string& text);
  explicit Bstr(const std::string& utf8);
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }  // NOLINT: passes like the raw string
  BSTR* operator&() { return &text_; }
  std::string Utf8() const;

 private:
  BSTR text_ = nullptr;
};

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view text);

VARIANT BstrVariant(BSTR text);
VARIANT UnknownVariant(IUnknown* object);
VARIANT IntVariant(LONG value);

CComPtr<IXMLDOMDocument2> NewDocument();
CComPtr<ISAXXMLReader> NewReader();
// loadXML that must succeed.
CComPtr<IXMLDOMDocument2> Parse(const std::string& xml, bool preserveWhiteSpace = false);

// get_xml / get_nodeName / get_text / get_attribute as UTF-8.
std::string XmlOf(IXMLDOMNode* node);
std::string NameOf(IXMLDOMNode* node);
std::string TextOf(IXMLDOMNode* node);
// getAttribute: the value, or "<absent>".
std::string AttributeOf(IXMLDOMNode* element, const std::string& name);
// The names of the element's attribute map in order, "name=value" each.
std::vector<std::string> AttributeList(IXMLDOMNode* element);
CComPtr<IXMLDOMNode> SelectOne(IXMLDOMNode* context, const std::string& xpath);
CComPtr<IXMLDOMElement> AsElement(IXMLDOMNode* node);
void SetNamespaces(IXMLDOMDocument2* document, const std::string& bindings);

// Reads bytes from memory, at most chunk bytes a call; after failAfter
// bytes (if set) every Read fails with failure.
class CByteStream final : public CPlatformObject<ISequentialStream> {
 public:
  explicit CByteStream(std::string bytes, ULONG chunk = 1 << 20);
  void FailAfter(std::size_t bytes, HRESULT failure);
  std::size_t Reads() const { return reads_; }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_INVALIDFUNCTION; }

 private:
  std::string bytes_;
  ULONG chunk_;
  std::size_t position_ = 0;
  std::size_t failAfter_ = std::string::npos;
  HRESULT failure_ = S_OK;
  std::size_t reads_ = 0;
};

CComPtr<CByteStream> ByteStream(std::string bytes, ULONG chunk = 1 << 20);
// Everything an IStream holds from its current position.
std::string Drain(IStream* stream);

// A content handler that accepts every event; tests override the events
// they look at.
class CAcceptingHandler : public CPlatformObject<ISAXContentHandler> {
 public:
  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    return S_OK;
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT characters(const WCHAR*, int) override { return S_OK; }
  HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }
};

}  // namespace xmltest
