/*
 * Builds and parses the print tickets the tests use. Tickets are written as text from TicketText
 * and the declaration helpers, optionally rewritten by WithNumberedPrefixes, then parsed by
 * TicketTest::Parse into an MSXML 6 DOM; ParseFixture loads a file's bytes through a memory stream
 * instead. TicketTest::SetUp enters a single-threaded apartment for each test and TearDown leaves
 * it, so every parse and DOM call in a test runs between the two.
 */
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

#include <fstream>
#include <iterator>

#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"

std::u16string Declaration(std::u16string_view prefix, const WCHAR* uri) {
  std::u16string text = u" xmlns:";
  text += prefix;
  text += u"=\"";
  text += uri;
  text += u"\"";
  return text;
}

std::u16string PublicDeclarations() {
  return Declaration(u"psf", kFrameworkNamespaceUri) + Declaration(u"psk", kKeywordsNamespaceUri) +
         Declaration(u"xsi", kSchemaInstanceNamespaceUri) + Declaration(u"xsd", kSchemaNamespaceUri);
}

// The private namespaces come after the four public ones.
std::u16string StandardDeclarations() {
  return PublicDeclarations() + Declaration(u"qx", kPrivateKeywordsNamespaceUri) +
         Declaration(u"qxdm", kPrivateDevmodeNamespaceUri);
}

// The directory comes from the XPSWM_TICKET_FIXTURES macro; a file that cannot be opened fails the
// test without stopping it and yields empty bytes.
std::string FixtureBytes(const char* fileName) {
  const std::string path = std::string(XPSWM_TICKET_FIXTURES) + "/" + fileName;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::u16string TicketText(std::u16string_view body, std::u16string_view declarations) {
  std::u16string text = u"<psf:PrintTicket";
  text += declarations;
  // Every ticket root gets version="1" after its declarations.
  text += u" version=\"1\">";
  text += body;
  text += u"</psf:PrintTicket>";
  return text;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  // The next search starts past the inserted text, so a replacement that contains from is not
  // rescanned: "a" to "aa" in "a" gives "aa" and stops.
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::u16string WithNumberedPrefixes(std::u16string text) {
  // Prefix uses and declarations need separate replacements, since "xmlns:psf=" holds no "psf:";
  // xsi and xsd are left as they are.
  text = ReplaceAll(std::move(text), u"psf:", u"ns0000:");
  text = ReplaceAll(std::move(text), u"xmlns:psf=", u"xmlns:ns0000=");
  text = ReplaceAll(std::move(text), u"qxdm:", u"ns0001:");
  text = ReplaceAll(std::move(text), u"xmlns:qxdm=", u"xmlns:ns0001=");
  text = ReplaceAll(std::move(text), u"psk:", u"ns0002:");
  text = ReplaceAll(std::move(text), u"xmlns:psk=", u"xmlns:ns0002=");
  text = ReplaceAll(std::move(text), u"qx:", u"ns0003:");
  return ReplaceAll(std::move(text), u"xmlns:qx=", u"xmlns:ns0003=");
}

// Requires S_OK, so a thread already in an apartment fails the test; TearDown's CoUninitialize
// balances this call.
void TicketTest::SetUp() { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }

void TicketTest::TearDown() { CoUninitialize(); }

CComPtr<IXMLDOMDocument2> TicketTest::Parse(std::u16string_view xml, bool preserveWhiteSpace) {
  CComPtr<IXMLDOMDocument2> dom;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                             reinterpret_cast<void**>(&dom)),
            S_OK);
  if (!dom) return nullptr;
  // Set before loadXML, since it governs how the text is parsed.
  EXPECT_EQ(dom->put_preserveWhiteSpace(preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
  // The length is passed, so the view needs no terminator.
  BSTR text = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
  VARIANT_BOOL parsed = VARIANT_FALSE;
  const HRESULT hr = dom->loadXML(text, &parsed);
  SysFreeString(text);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(parsed, VARIANT_TRUE) << "ticket does not parse";
  // A failed parse returns null after the expectations fail, letting callers stop at
  // ASSERT_TRUE(dom).
  return parsed == VARIANT_TRUE ? dom : nullptr;
}

CComPtr<IXMLDOMDocument2> TicketTest::ParseFixture(const char* fileName) {
  const std::string bytes = FixtureBytes(fileName);

  CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  LARGE_INTEGER start{};
  // Rewound after writing, since load reads the stream from its current position.
  EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);

  CComPtr<IXMLDOMDocument2> dom;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                             reinterpret_cast<void**>(&dom)),
            S_OK);
  if (!dom) return nullptr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The variant borrows the stream's pointer without a reference of its own and is never cleared;
  // the CComPtr keeps the stream alive through load.
  source.punkVal = stream.Get();
  VARIANT_BOOL parsed = VARIANT_FALSE;
  EXPECT_EQ(dom->load(source, &parsed), S_OK);
  EXPECT_EQ(parsed, VARIANT_TRUE) << fileName << " does not parse";
  return parsed == VARIANT_TRUE ? dom : nullptr;
}

std::u16string TicketTest::Xml(IXMLDOMDocument2* dom) {
  BSTR xml = nullptr;
  EXPECT_EQ(dom->get_xml(&xml), S_OK);
  std::u16string text = Text(xml);
  SysFreeString(xml);
  return text;
}

std::string PrefixVariantName(const ::testing::TestParamInfo<bool>& variant) {
  return variant.param ? "Numbered" : "Standard";
}

// Null gives an empty string, so callers that must tell null from empty check the pointer
// themselves.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }
