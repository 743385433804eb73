/*
 * Runs each watermark model test with the ticket fixture's setup around a GDI+ session: SetUp
 * starts GDI+ after the base fixture, and TearDown shuts it down before the base. Create parses
 * ticket text and runs CreatePageWatermark with the fixture's resolution index. TakeText takes
 * ownership of a BSTR. ParseXpsMarkup and SelectText load markup into an MSXML 6 DOM and read
 * single nodes by XPath so tests can check what was written.
 */
#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"

#include "driver/xps/filter/framework/scoped_variant.h"
#include "platform/com/runtime.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/xml/classes.h"
#include "platform/xml/utf.h"

void WatermarkModelTest::SetUp() {
  TicketTest::SetUp();
  GdiplusStartupInput input;
  // The token is kept for GdiplusShutdown in TearDown; the ASSERT ends the test if startup fails.
  ASSERT_EQ(GdiplusStartup(&gdiplusToken_, &input, nullptr), Ok);
}

void WatermarkModelTest::TearDown() {
  // Shutdown runs in the reverse order of SetUp.
  GdiplusShutdown(gdiplusToken_);
  TicketTest::TearDown();
}

std::unique_ptr<CTextWatermark> WatermarkModelTest::Create(const WatermarkTicket& ticket) {
  return Create(WatermarkTicketText(ticket));
}

std::unique_ptr<CTextWatermark> WatermarkModelTest::Create(std::u16string_view ticketText) {
  CComPtr<IXMLDOMDocument2> dom = Parse(ticketText);
  if (!dom) return nullptr;
  std::unique_ptr<CWatermark> watermark;
  // EXPECT rather than ASSERT: on failure the out pointer stays empty, so the release below
  // returns null to the caller.
  EXPECT_EQ(CreatePageWatermark(&resolution_, dom, &watermark), S_OK);
  // Every watermark CreatePageWatermark builds is a text watermark.
  return std::unique_ptr<CTextWatermark>(static_cast<CTextWatermark*>(watermark.release()));
}

std::u16string TakeText(BSTR text) {
  // The length comes from SysStringLen rather than a terminator. Null gives an empty string, and
  // the BSTR is freed either way, so the caller must not use it again.
  std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  return copy;
}

CComPtr<IXMLDOMDocument2> ParseXpsMarkup(const std::string& markup) {
  CComPtr<IXMLDOMDocument2> dom;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                             reinterpret_cast<void**>(&dom)),
            S_OK);
  if (!dom) return nullptr;
  // loadXML takes a BSTR, so the UTF-8 markup is converted first and freed right after.
  BSTR text = xmlsvc::AllocBstrFromUtf8(markup);
  VARIANT_BOOL parsed = VARIANT_FALSE;
  EXPECT_EQ(dom->loadXML(text, &parsed), S_OK);
  SysFreeString(text);
  // A parse failure can come with an S_OK-or-S_FALSE return and parsed false. Only the first 200
  // characters go into the failure message.
  if (parsed != VARIANT_TRUE) {
    ADD_FAILURE() << "markup does not parse: " << markup.substr(0, 200);
    return nullptr;
  }
  CScopedVariant namespaces;
  VARIANT* value = namespaces.Out();
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocString(
      u"xmlns:xps='http://schemas.microsoft.com/xps/2005/06' "
      u"xmlns:x='http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key'");
  BSTR name = SysAllocString(u"SelectionNamespaces");
  EXPECT_EQ(dom->setProperty(name, namespaces.Get()), S_OK);
  SysFreeString(name);
  return dom;
}

std::u16string SelectText(IXMLDOMNode* context, const char16_t* expression) {
  BSTR path = SysAllocString(expression);
  CComPtr<IXMLDOMNode> node;
  const HRESULT hr = context->selectSingleNode(path, &node);
  SysFreeString(path);
  if (hr != S_OK || !node) return u"<none>";
  BSTR text = nullptr;
  // The result is not checked; a null text becomes "" through TakeText.
  node->get_text(&text);
  return TakeText(text);
}
