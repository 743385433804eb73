// The job's marks: one watermark for every page whose effective settings are
// the same, whatever ticket object they come from; another for other
// settings; nothing built for a page that is not to be marked; failures
// answered again the same way.

#include "driver/xps/filter/filters/watermark/page_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"

namespace {

using PageMarks = WatermarkModelTest;

// Expects S_OK and returns the watermark, which is null when the page is not to be marked.
// firstPage defaults to true so most calls ask for a page that is always eligible.
CWatermark* MarkOf(CPageMarks& marks, IXMLDOMDocument2* ticket, bool firstPage = true) {
  CWatermark* watermark = nullptr;
  EXPECT_EQ(marks.GetPageWatermark(ticket, firstPage, nullptr, &watermark), S_OK);
  return watermark;
}

// Sharing follows the settings, not the ticket object: the same ticket twice, and a second parse
// of identical settings, both give the first pointer.
TEST_F(PageMarks, PagesWithTheSameSettingsShareOneWatermark) {
  CPageMarks marks(&resolution_);
  CComPtr<IXMLDOMDocument2> first = Parse(WatermarkTicketText({}));
  CComPtr<IXMLDOMDocument2> sameSettings = Parse(WatermarkTicketText({}));
  ASSERT_TRUE(first && sameSettings);
  CWatermark* mark = MarkOf(marks, first);
  ASSERT_TRUE(mark);
  EXPECT_EQ(MarkOf(marks, first), mark);
  EXPECT_EQ(MarkOf(marks, sameSettings), mark) << "another ticket object with the same settings";

  WatermarkTicket otherText;
  otherText.text = u"COPY";
  WatermarkTicket otherFont;
  otherFont.fontName = u"DejaVu Sans";
  WatermarkTicket otherPlace;
  otherPlace.positionX = 50;
  WatermarkTicket firstPageOnly;
  firstPageOnly.firstPageOnly = true;
  std::vector<CWatermark*> seen = {mark};
  // Each changed setting (text, font, horizontal position) must give a pointer unlike every
  // earlier one. The params are checked so a shared mark with the wrong text or font would also
  // fail.
  for (const WatermarkTicket& settings : {otherText, otherFont, otherPlace}) {
    CComPtr<IXMLDOMDocument2> ticket = Parse(WatermarkTicketText(settings));
    ASSERT_TRUE(ticket);
    CWatermark* other = MarkOf(marks, ticket);
    ASSERT_TRUE(other);
    for (CWatermark* earlier : seen) EXPECT_NE(other, earlier);
    seen.push_back(other);
    EXPECT_EQ(Text(other->Params().settings.text.Get()), settings.text);
    EXPECT_EQ(Text(other->Params().settings.fontName.Get()), settings.fontName);
  }
  // Marking first pages only changes which pages get the mark, not the mark.
  CComPtr<IXMLDOMDocument2> firstPages = Parse(WatermarkTicketText(firstPageOnly));
  ASSERT_TRUE(firstPages);
  // Only firstPageOnly differs here, and it yields the very same watermark.
  EXPECT_EQ(MarkOf(marks, firstPages), mark);
}

// The ticket marks first pages only, and its empty font name makes building fail. A later page
// gets S_OK with null, so nothing was built for it. A first page gets E_INVALIDARG, and the same
// code again on a second ask. A later page after that is still null with S_OK.
TEST_F(PageMarks, FirstPageOnlyIsDecidedBeforeAnythingIsBuilt) {
  // A font name that is empty fails only when the watermark is built.
  WatermarkTicket unbuildable;
  unbuildable.firstPageOnly = true;
  unbuildable.fontName.clear();
  CComPtr<IXMLDOMDocument2> ticket = Parse(WatermarkTicketText(unbuildable));
  ASSERT_TRUE(ticket);
  CPageMarks marks(&resolution_);
  EXPECT_EQ(MarkOf(marks, ticket, false), nullptr);
  CWatermark* watermark = nullptr;
  EXPECT_EQ(marks.GetPageWatermark(ticket, true, nullptr, &watermark), E_INVALIDARG);
  EXPECT_EQ(watermark, nullptr);
  EXPECT_EQ(marks.GetPageWatermark(ticket, true, nullptr, &watermark), E_INVALIDARG) << "remembered";
  EXPECT_EQ(MarkOf(marks, ticket, false), nullptr);
}

// The expected answer is what CreatePageWatermark itself returns for the same ticket. Each ticket
// is asked for twice, so the remembered answer must match the first. A non-null pointer must come
// exactly with success.
TEST_F(PageMarks, AnswerWhatCreatingThePagesWatermarkAnswers) {
  WatermarkTicket off;
  off.watermarkOption = u"OFF";
  WatermarkTicket triangle;
  triangle.frame = u"Triangle";
  const struct {
    const char* name;
    std::u16string ticket;
  } cases[] = {
      {"the watermark switched off", WatermarkTicketText(off)},
      {"a ticket that names no watermark", PlainTicketText()},
      {"a frame type of no known shape", WatermarkTicketText(triangle)},
      {"a document that is no print ticket", u"<PrintTicket/>"},
      {"a watermark", WatermarkTicketText({})},
  };
  CPageMarks marks(&resolution_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<IXMLDOMDocument2> ticket = Parse(c.ticket);
    ASSERT_TRUE(ticket);
    std::unique_ptr<CWatermark> created;
    const HRESULT expected = CreatePageWatermark(&resolution_, ticket, &created);
    for (int page = 0; page < 2; ++page) {
      CWatermark* watermark = nullptr;
      EXPECT_EQ(marks.GetPageWatermark(ticket, true, nullptr, &watermark), expected);
      EXPECT_EQ(watermark != nullptr, SUCCEEDED(expected));
    }
  }
  // A null ticket with a null out pointer is refused with E_POINTER.
  EXPECT_EQ(marks.GetPageWatermark(nullptr, true, nullptr, nullptr), E_POINTER);
}

// More distinct settings than the tables keep: each page still gets the
// watermark of its own settings.
TEST_F(PageMarks, FullTablesNeverMixSettingsUp) {
  // kMaxEntries + 4 tickets with texts "COPY A", "COPY B" and so on; for example, n = 3 gives
  // "COPY D".
  CPageMarks marks(&resolution_);
  std::vector<CComPtr<IXMLDOMDocument2>> tickets;
  for (size_t n = 0; n < CPageMarks::kMaxEntries + 4; ++n) {
    WatermarkTicket settings;
    settings.text = u"COPY " + std::u16string(1, static_cast<char16_t>(u'A' + n));
    tickets.push_back(Parse(WatermarkTicketText(settings)));
    ASSERT_TRUE(tickets.back());
  }
  // The second round revisits tickets after later ones have filled the tables. Each answer's text
  // is checked, so a reused or evicted slot that returned another page's watermark would show.
  for (int round = 0; round < 2; ++round) {
    for (size_t n = 0; n < tickets.size(); ++n) {
      CWatermark* watermark = MarkOf(marks, tickets[n]);
      ASSERT_TRUE(watermark);
      EXPECT_EQ(Text(watermark->Params().settings.text.Get()),
                u"COPY " + std::u16string(1, static_cast<char16_t>(u'A' + n)));
    }
  }
}

}  // namespace
