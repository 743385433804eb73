// The shared ticket fixtures read back as their README says, however the
// ticket is spelled: as written, re-serialised, under numbered prefixes and
// with its white space kept.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/xps/filter/printticket/orientation_resolution.h"
#include "driver/xps/filter/printticket/paper_settings.h"
#include "driver/xps/filter/printticket/watermark_settings.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// Maps a null string to "(null)" so that a missing value fails the comparison with a readable
// message; building a std::u16string from a null pointer is undefined.
std::u16string Text(const CSysString& text) { return text.Get() ? std::u16string(text.Get()) : u"(null)"; }

// Checks every field that the watermark, paper, orientation and resolution readers take from the
// full ticket fixture. An ASSERT here returns only from this helper, so the calling loop still
// goes on to the next spelling.
void ExpectFullTicketSettings(CPrintTicketDocument& ticket) {
  WatermarkSettings watermark;
  ASSERT_EQ(InitWatermarkSettings(&watermark), S_OK);
  ASSERT_EQ(ReadWatermarkSettings(ticket, &watermark), S_OK);
  EXPECT_EQ(watermark.enabled, 1);
  EXPECT_EQ(watermark.positionX, 25);
  EXPECT_EQ(watermark.positionY, -30);
  EXPECT_EQ(watermark.transparency, 40);
  EXPECT_EQ(watermark.angle, 45);
  EXPECT_EQ(watermark.fontSize, 48);
  EXPECT_EQ(Text(watermark.text), u"Vertraulich \u2013 Entwurf & Kopie");
  EXPECT_EQ(Text(watermark.fontName), u"DejaVu Sans");
  EXPECT_EQ(watermark.fontStyle, 2);
  EXPECT_EQ(watermark.colorMode, 0);
  EXPECT_EQ(Text(watermark.color), u"#FF0080");
  EXPECT_EQ(watermark.density, 100);
  EXPECT_EQ(watermark.frame, 2);
  EXPECT_EQ(watermark.firstPageOnly, 0);
  EXPECT_EQ(watermark.repeat, 1);

  PaperSettings paper;
  // Unlike the watermark, the paper settings get no init call, so the read itself must fill every
  // field checked below.
  ASSERT_EQ(ReadPaperSettings(ticket, &paper), S_OK);
  EXPECT_EQ(Text(paper.paper.optionName), u"A4");
  EXPECT_EQ(paper.paper.ticketNameKind, NsKeywords);
  EXPECT_EQ(Text(paper.paper.deviceTicketName), u"ISOA4");
  EXPECT_EQ(paper.paper.width, 21000);
  EXPECT_EQ(paper.paper.height, 29700);
  EXPECT_EQ(paper.paper.widthDot, 9921);
  EXPECT_EQ(paper.paper.heightDot, 14031);
  // Printable sizes are the dot sizes less both margins on that axis: 9921 − 236 − 236 = 9449 and
  // 14031 − 200 − 240 = 13591. The output paper follows the same rule: 14031 − 472 = 13559.
  EXPECT_EQ(paper.paper.printableWidthDot, 9449);
  EXPECT_EQ(paper.paper.printableHeightDot, 13591);
  EXPECT_EQ(paper.paper.marginDotX, 236);
  EXPECT_EQ(paper.paper.marginDotY, 200);
  EXPECT_EQ(paper.paper.marginDotRight, 236);
  EXPECT_EQ(paper.paper.marginDotBottom, 240);
  EXPECT_EQ(Text(paper.outputPaper.optionName), u"A3");
  EXPECT_EQ(paper.outputPaper.ticketNameKind, NsDevmode);
  EXPECT_EQ(Text(paper.outputPaper.deviceTicketName), u"A3Wide");
  EXPECT_EQ(paper.outputPaper.width, 29700);
  EXPECT_EQ(paper.outputPaper.height, 42000);
  EXPECT_EQ(paper.outputPaper.widthDot, 14031);
  EXPECT_EQ(paper.outputPaper.heightDot, 19843);
  EXPECT_EQ(paper.outputPaper.printableWidthDot, 13559);
  EXPECT_EQ(paper.outputPaper.printableHeightDot, 19343);
  EXPECT_EQ(paper.outputPaper.marginDotX, 236);
  EXPECT_EQ(paper.outputPaper.marginDotY, 250);
  EXPECT_EQ(paper.outputPaper.marginDotRight, 236);
  EXPECT_EQ(paper.outputPaper.marginDotBottom, 250);
  EXPECT_EQ(paper.usePaperSize, 0);
  EXPECT_EQ(paper.paperSizeTwice, 0);

  // The variable starts as portrait, so the landscape result shows that the read overwrote it.
  LONG orientation = kOrientationPortrait;
  EXPECT_EQ(ReadOrientation(ticket, &orientation), S_OK);
  EXPECT_EQ(orientation, kOrientationLandscape);
  LONG resolution = 0;
  EXPECT_EQ(ReadResolution(ticket, &resolution), S_OK);
  // The resolution read gives an index into kResolutionDotsPerInch, not a dot count. Index 1 reads
  // as 1200.
  EXPECT_EQ(resolution, 1);
  EXPECT_EQ(kResolutionDotsPerInch[resolution], 1200);
}

class FullTicketTest : public TicketTest {};

TEST_F(FullTicketTest, ReadsBackEveryFieldHoweverTheTicketIsSpelled) {
  CComPtr<IXMLDOMDocument2> written = ParseFixture("full_ticket.xml");
  ASSERT_TRUE(written);
  const std::u16string xml = Xml(written);

  struct Spelling {
    const char* name;
    std::function<CComPtr<IXMLDOMDocument2>()> load;
  };
  // The lambdas capture written and xml by reference, and each one is called once inside the loop
  // below. Numbered prefixes make the readers resolve names by namespace rather than by prefix.
  // Keeping white space puts text nodes between the elements, and the readers must skip those.
  const Spelling spellings[] = {
      {"as written", [&] { return written; }},
      {"re-serialised", [&] { return Parse(xml); }},
      {"numbered prefixes", [&] { return Parse(WithNumberedPrefixes(xml)); }},
      {"white space kept", [&] { return Parse(xml, true); }},
  };
  for (const Spelling& spelling : spellings) {
    // Tags each failure with the spelling that caused it.
    SCOPED_TRACE(spelling.name);
    CComPtr<IXMLDOMDocument2> dom = spelling.load();
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    ExpectFullTicketSettings(ticket);
  }
}

TEST_F(FullTicketTest, TicketsWithoutAWatermarkSayWhy) {
  CComPtr<IXMLDOMDocument2> userDefault = ParseFixture("user_default_ticket.xml");
  ASSERT_TRUE(userDefault);
  CPrintTicketDocument defaults(userDefault);
  WatermarkSettings settings;
  ASSERT_EQ(InitWatermarkSettings(&settings), S_OK);
  // When a ticket has no watermark, the read reports not found and leaves enabled at the value the
  // init gave it.
  EXPECT_EQ(ReadWatermarkSettings(defaults, &settings), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(settings.enabled, 1) << "the caller must look at the result, not at enabled";

  // A ticket that turns the watermark off still reads as S_OK. It reports its state through
  // enabled and text instead.
  CComPtr<IXMLDOMDocument2> off = ParseFixture("watermark_off.xml");
  ASSERT_TRUE(off);
  CPrintTicketDocument offTicket(off);
  ASSERT_EQ(InitWatermarkSettings(&settings), S_OK);
  EXPECT_EQ(ReadWatermarkSettings(offTicket, &settings), S_OK);
  EXPECT_EQ(settings.enabled, 0);
  EXPECT_EQ(Text(settings.text), u"Undefined");
}

}  // namespace
