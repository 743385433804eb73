#pragma once
// What the watermark model's tests share: a COM apartment, GDI+ started as
// the filter starts it (measurement needs it), tickets parsed into DOMs, and
// watermarks built from them the way the page flow builds them.

#include <memory>
#include <string>

#include "driver/xps/filter/filters/watermark/create_page_watermark.h"
#include "driver/xps/filter/filters/watermark/text_watermark.h"
#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

class WatermarkModelTest : public TicketTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // CreatePageWatermark over the ticket, with the job resolution index
  // resolution_; fails the test (and returns null) when it fails.
  std::unique_ptr<CTextWatermark> Create(const WatermarkTicket& ticket);
  std::unique_ptr<CTextWatermark> Create(std::u16string_view ticketText);

  LONG resolution_ = 0;

 private:
  ULONG_PTR gdiplusToken_ = 0;
};

// Text of a system string, freed ("" for null).
std::u16string TakeText(BSTR text);

// XPS markup (UTF-8) parsed into a new document whose XPath binds "xps" to
// the XPS markup namespace and "x" to the resource-key namespace; fails the
// test (and returns null) when it does not parse.
CComPtr<IXMLDOMDocument2> ParseXpsMarkup(const std::string& markup);
// The text of the first node the expression selects, or "<none>".
std::u16string SelectText(IXMLDOMNode* context, const char16_t* expression);
