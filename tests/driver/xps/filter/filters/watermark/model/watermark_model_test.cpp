// The watermark model: a page's watermark built from its effective ticket,
// refused when the ticket asks for none or cannot be read, and the page
// markup it prepares once its parts are written.

#include <gtest/gtest.h>

#include "driver/xps/filter/markup/resource_cache.h"
#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"
#include "tests/support/fake_consumer.h"
#include "tests/support/fake_parts.h"

namespace {

using WatermarkModel = WatermarkModelTest;

TEST_F(WatermarkModel, IsBuiltFromTheWholeTicketAsTheDriverWritesIt) {
  // Resolution index 1 is set before building, and the values checked come from the fixture file
  // read through the real reader.
  CComPtr<IXMLDOMDocument2> ticket = ParseFixture("full_ticket.xml");
  ASSERT_TRUE(ticket);
  resolution_ = 1;
  std::unique_ptr<CWatermark> watermark;
  ASSERT_EQ(CreatePageWatermark(&resolution_, ticket, &watermark), S_OK);
  ASSERT_TRUE(watermark);
  const WatermarkParams& params = watermark->Params();
  // The en dash and the ampersand arrive as plain text, with no escaping left in the setting.
  EXPECT_EQ(Text(params.settings.text.Get()), u"Vertraulich \u2013 Entwurf & Kopie");
  EXPECT_EQ(Text(params.settings.fontName.Get()), u"DejaVu Sans");
  EXPECT_EQ(params.settings.fontSize, 48);
  EXPECT_EQ(Text(params.settings.color.Get()), u"#FF0080");
  EXPECT_EQ(params.settings.frame, 2);
  EXPECT_EQ(params.settings.repeat, 1);
  EXPECT_EQ(params.paperSettings.paper.widthDot, 9921);
  EXPECT_EQ(params.paperSettings.paper.marginDotY, 200);
  EXPECT_EQ(params.orientation, 0);
  // The job's resolution is referred to, not copied: the filter may read a
  // new one for a later sequence.
  EXPECT_EQ(params.resolution, &resolution_);
  // LayoutScale exists only on CTextWatermark. It is 1.5 here, as for the framed watermarks in
  // GivesAFrameRoomWhateverTheRepetition.
  EXPECT_EQ(static_cast<CTextWatermark*>(watermark.get())->LayoutScale(), 1.5);
}

// Tickets that ask for no watermark (switched off, none named, empty text) give ERROR_NOT_FOUND,
// and so does a missing paper width in dots or a missing orientation. An empty font name gives
// E_INVALIDARG. An unknown frame and a bare PrintTicket give E_FAIL. The out pointer stays empty
// in every case.
TEST_F(WatermarkModel, IsNotBuiltForATicketThatAsksForNoneOrCannotBeRead) {
  WatermarkTicket emptyText;
  emptyText.text.clear();
  WatermarkTicket emptyFont;
  emptyFont.fontName.clear();
  WatermarkTicket triangle;
  triangle.frame = u"Triangle";
  WatermarkTicket off;
  off.watermarkOption = u"OFF";
  const struct {
    const char* name;
    std::u16string ticket;
    HRESULT expected;
  } cases[] = {
      {"the watermark switched off", WatermarkTicketText(off), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"a ticket that names no watermark", PlainTicketText(), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"an empty text", WatermarkTicketText(emptyText), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"an empty font name", WatermarkTicketText(emptyFont), E_INVALIDARG},
      {"a frame type of no known shape", WatermarkTicketText(triangle), E_FAIL},
      {"a paper size without its width in dots",
       ReplaceAll(WatermarkTicketText({}), u"PageQXdmPaperSizeWidthDot", u"PageQXdmPaperSizeBreadthDot"),
       HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"no orientation", ReplaceAll(WatermarkTicketText({}), u"PageQXdmPaperOrientation", u"PageQXdmPaperTurn"),
       HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"a document that is no print ticket", u"<PrintTicket/>", E_FAIL},
  };
  // In the ReplaceAll cases a single property name is renamed, so the rest of the ticket stays
  // valid and only that value goes missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<IXMLDOMDocument2> ticket = Parse(c.ticket);
    ASSERT_TRUE(ticket);
    std::unique_ptr<CWatermark> watermark;
    EXPECT_EQ(CreatePageWatermark(&resolution_, ticket, &watermark), c.expected);
    EXPECT_FALSE(watermark);
  }
}

// A null out pointer and a null resolution are refused with E_POINTER. A null ticket gives
// E_PENDING and leaves the out pointer empty.
TEST_F(WatermarkModel, RefusesMissingArguments) {
  CComPtr<IXMLDOMDocument2> ticket = Parse(WatermarkTicketText({}));
  ASSERT_TRUE(ticket);
  EXPECT_EQ(CreatePageWatermark(&resolution_, ticket, nullptr), E_POINTER);
  std::unique_ptr<CWatermark> watermark;
  EXPECT_EQ(CreatePageWatermark(&resolution_, nullptr, &watermark), E_PENDING);
  EXPECT_FALSE(watermark);
  // Without the job's resolution there is no geometry to draw with.
  EXPECT_EQ(CreatePageWatermark(nullptr, ticket, &watermark), E_POINTER);
  EXPECT_FALSE(watermark);
}

// Ticket styles 0 to 3 map to Regular, Italic, Bold and BoldItalic. Any other value, such as 4 or
// -1, falls back to Regular.
TEST_F(WatermarkModel, ConvertsTheTicketStyleToTheFontStyle) {
  const struct {
    LONG ticketStyle;
    FontStyle expected;
  } cases[] = {
      {0, FontStyle::Regular}, {1, FontStyle::Italic},  {2, FontStyle::Bold},
      {3, FontStyle::BoldItalic}, {4, FontStyle::Regular}, {-1, FontStyle::Regular},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontStyleOfTicketStyle(c.ticketStyle), c.expected) << "ticket style " << c.ticketStyle;
  }
}

// The style reaches the font: the font part is keyed by the face and style
// of the font object the text was registered with.
TEST_F(WatermarkModel, RegistersTheTextInTheTicketsStyle) {
  const struct {
    const char16_t* ticketStyle;
    const char16_t* fontKey;
  } cases[] = {
      {u"Regular", u"Liberation Sans_0_DRAFT"},
      {u"Italic", u"Liberation Sans_2_DRAFT"},
      {u"Bold", u"Liberation Sans_1_DRAFT"},
      {u"BoldItalic", u"Liberation Sans_3_DRAFT"},
      // The reader leaves an unknown style at Regular.
      {u"Heavy", u"Liberation Sans_0_DRAFT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.ticketStyle));
    WatermarkTicket request;
    request.fontStyle = c.ticketStyle;
    std::unique_ptr<CTextWatermark> watermark = Create(request);
    ASSERT_TRUE(watermark);
    CResourceCache cache;
    CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
    ASSERT_EQ(watermark->WriteResources(consumer, page, &cache, XpsMarkupNamespaces()), S_OK);
    BSTR uri = nullptr;
    EXPECT_EQ(cache.LookupUri(c.fontKey, &uri), S_OK);
    EXPECT_EQ(TakeText(uri), watermark->FontPartUri());
  }
}

// Without a frame the scale is 1.0; Circle or Square give 1.5. The repeat flag changes neither.
TEST_F(WatermarkModel, GivesAFrameRoomWhateverTheRepetition) {
  const struct {
    const char16_t* frame;
    bool repeat;
    double expected;
  } cases[] = {
      {u"", false, 1.0},        {u"", true, 1.0},        {u"Circle", false, 1.5},
      {u"Circle", true, 1.5},   {u"Square", false, 1.5}, {u"Square", true, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.frame) + (c.repeat ? " repeated" : " single"));
    WatermarkTicket request;
    request.frame = c.frame;
    request.repeat = c.repeat;
    std::unique_ptr<CTextWatermark> watermark = Create(request);
    ASSERT_TRUE(watermark);
    EXPECT_EQ(watermark->LayoutScale(), c.expected);
  }
}

// Before WriteResources, GetMarkup answers E_PENDING and leaves the out pointer null, and a null
// out pointer gives E_POINTER.
TEST_F(WatermarkModel, HasNoMarkupBeforeItPreparesSome) {
  std::unique_ptr<CTextWatermark> watermark = Create(WatermarkTicket{});
  ASSERT_TRUE(watermark);
  BSTR markup = nullptr;
  EXPECT_EQ(watermark->GetMarkup(&markup), E_PENDING);
  EXPECT_EQ(markup, nullptr);
  EXPECT_EQ(watermark->GetMarkup(nullptr), E_POINTER);
  // The page markup names the dictionary part, which WriteResources finds.
  EXPECT_EQ(watermark->PreparePageMarkup(), E_PENDING);
  EXPECT_EQ(watermark->GetMarkup(&markup), E_PENDING);
}

// The page markup as the DOM writes it back: a canvas naming the dictionary
// part and a page-sized rectangle filled with the watermark's brush.
TEST_F(WatermarkModel, PreparesThePageMarkupOnceItsPartsAreWritten) {
  // WriteResources must run before PreparePageMarkup. The rectangle is the page size: landscape
  // swaps the portrait width and height, and the same dots at 1200 dpi give half the 600 dpi sizes
  // (793.6 becomes 396.8, and 1122.4 becomes 561.2).
  const struct {
    const char* name;
    const char16_t* orientation;
    LONG resolution;
    const char16_t* rectangle;
  } cases[] = {
      {"A4 portrait at 600 dpi", u"Portrait", 0, u"M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z"},
      {"A4 landscape at 600 dpi", u"Landscape", 0, u"M 0,0 L 0,793.600000 1122.400000,793.600000 1122.400000,0 z"},
      {"the same dots at 1200 dpi", u"Portrait", 1, u"M 0,0 L 0,561.200000 396.800000,561.200000 396.800000,0 z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's resolution is changed before Create because the watermark refers to
    // resolution_ rather than copying it.
    resolution_ = c.resolution;
    WatermarkTicket request;
    request.orientation = c.orientation;
    std::unique_ptr<CTextWatermark> watermark = Create(request);
    ASSERT_TRUE(watermark);
    CResourceCache cache;
    CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
    ASSERT_EQ(watermark->WriteResources(consumer, page, &cache, XpsMarkupNamespaces()), S_OK);
    ASSERT_EQ(watermark->PreparePageMarkup(), S_OK);
    BSTR markup = nullptr;
    ASSERT_EQ(watermark->GetMarkup(&markup), S_OK);
    // The dictionary Source is the dictionary part URI with a leading "/", and the path's fill is
    // the static resource key used in the dictionary markup.
    EXPECT_EQ(TakeText(markup), u"<Canvas><Canvas.Resources><ResourceDictionary Source=\"/" +
                                    std::u16string(watermark->DictionaryPartUri()) +
                                    u"\"/></Canvas.Resources><Path Data=\"" + c.rectangle +
                                    u"\" Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>");
  }
}

}  // namespace
