// The fixed-page flow of CWatermarkFilter, run by the part loop over fake
// pipelines: which pages get the watermark, what they receive, which parts
// the job writes, and which failures send a page on untouched and which stop
// the run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/xml/errors.h"
#include "tests/driver/xps/filter/filters/watermark/flow/watermark_job.h"
#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"
#include "tests/driver/xps/filter/markup/reserializer/page_outline.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/support/scoped_environment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Call = CFakeConsumer::Call;

// Under this version setting a failed job asks the pipeline to shut down
// (instead of deleting the job), which the manager control records.
constexpr const char* kShuttingSystem = "5.1;Service Pack 3";

// The filter makes its thread an apartment for the run; the test reads the
// rewritten pages with the platform's reader, which needs one too.
class WatermarkFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

std::u16string WatermarkOn() { return WatermarkTicketText({}); }

std::u16string WatermarkOnFirstPages() {
  WatermarkTicket ticket;
  ticket.firstPageOnly = true;
  return WatermarkTicketText(ticket);
}

std::u16string WatermarkOff() {
  WatermarkTicket ticket;
  ticket.watermarkOption = u"OFF";
  return WatermarkTicketText(ticket);
}

// The page's outline after its end tag lost the watermark's elements: what
// remains must be the source page.
std::vector<std::string> WithoutLastCanvas(std::vector<std::string> lines, std::vector<std::string>* canvas) {
  // The watermark is the last child of FixedPage: from the last "<Canvas>"
  // (a canvas without attributes) up to the line before "</FixedPage>".
  auto start = lines.end() - 1;
  while (start != lines.begin() && *start != "<Canvas>") --start;
  canvas->assign(start, lines.end() - 1);
  lines.erase(start, lines.end() - 1);
  return lines;
}

TEST_F(WatermarkFilterTest, PassesAJobThatAsksForNoWatermarkThroughUntouched) {
  const struct {
    const char* name;
    WatermarkJobScript script;
  } cases[] = {
      {"no tickets at all", {2, 2}},
      {"tickets that never name the watermark", {2, 2, PlainTicketText(), {PlainTicketText()}, {PlainTicketText()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWatermarkJob job(c.script);
    EXPECT_EQ(job.Run(), S_OK);
    EXPECT_THAT(job.pipeline.consumer->Calls(),
                ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument,
                            Call::SendFixedPage, Call::SendFixedPage, Call::SendFixedDocument, Call::SendFixedPage,
                            Call::SendFixedPage, Call::CloseSender));
    for (const auto& page : job.job.pages) {
      EXPECT_TRUE(page->WriteStreams().empty()) << "a page's markup was touched";
    }
    EXPECT_EQ(job.pipeline.managerControl->ShutdownRequests(), 0);
  }
}

// Where the tickets put the watermark. The feature, once named by any
// level's own ticket, stays requested; whether a page gets a watermark then
// depends on its own effective ticket alone.
TEST_F(WatermarkFilterTest, WatermarksThePagesWhoseEffectiveTicketAsks) {
  const struct {
    const char* name;
    WatermarkJobScript script;
    std::vector<int> watermarked;
  } cases[] = {
      {"the job's ticket", {2, 2, WatermarkOn()}, {0, 1, 2, 3}},
      {"the first document's ticket", {2, 2, u"", {WatermarkOn()}}, {0, 1}},
      {"the second document's ticket", {2, 2, u"", {u"", WatermarkOn()}}, {2, 3}},
      {"one page's ticket", {2, 2, u"", {}, {u"", WatermarkOn()}}, {1}},
      {"the job's ticket switched off", {2, 2, WatermarkOff()}, {}},
      {"a page's ticket switching the job's off", {1, 3, WatermarkOn(), {}, {u"", WatermarkOff()}}, {0, 2}},
      {"first pages only, two documents of three pages", {2, 3, WatermarkOnFirstPages()}, {0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWatermarkJob job(c.script);
    ASSERT_EQ(job.Run(), S_OK);
    EXPECT_THAT(job.RewrittenPages(), ElementsAreArray(c.watermarked));
    for (std::size_t page = 0; page < job.job.pages.size(); ++page) {
      EXPECT_TRUE(job.Sent(static_cast<int>(page))) << "page " << page;
      const bool watermarked = std::count(c.watermarked.begin(), c.watermarked.end(), static_cast<int>(page)) > 0;
      EXPECT_EQ(job.job.pages[page]->PageParts().size(), watermarked ? 2u : 0u) << "page " << page;
      // A page that gets no watermark keeps its markup: no write stream.
      if (!watermarked) {
        EXPECT_TRUE(job.job.pages[page]->WriteStreams().empty()) << "page " << page;
      }
    }
    // The watermark's parts are written once for the job.
    const std::size_t expectedParts = c.watermarked.empty() ? 0 : 1;
    EXPECT_EQ(job.NewParts(IID_IPartFont).size(), expectedParts);
    EXPECT_EQ(job.NewParts(IID_IPartResourceDictionary).size(), expectedParts);
  }
}

TEST_F(WatermarkFilterTest, WritesThePageBackWithTheWatermarkAsItsLastChild) {
  CWatermarkJob job({1, 2, WatermarkOn()});
  ASSERT_EQ(job.Run(), S_OK);
  const auto dictionaries = job.NewParts(IID_IPartResourceDictionary);
  const auto fonts = job.NewParts(IID_IPartFont);
  ASSERT_EQ(dictionaries.size(), 1u);
  ASSERT_EQ(fonts.size(), 1u);
  const std::vector<std::string> source = ReadPageOutline(kSamplePage).lines;
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    ASSERT_EQ(job.job.pages[page]->WriteStreams().size(), 1u);
    EXPECT_EQ(job.job.pages[page]->WriteStreams()[0]->CloseCount(), 1);
    const std::string markup = job.SentMarkup(page);
    EXPECT_EQ(markup.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage ", 0), 0u);
    const PageOutline outline = ReadPageOutline(markup);
    ASSERT_EQ(outline.result, S_OK);
    std::vector<std::string> canvas;
    EXPECT_EQ(WithoutLastCanvas(outline.lines, &canvas), source);
    EXPECT_THAT(canvas, ElementsAre("<Canvas>", "<Canvas.Resources>",
                                    "<ResourceDictionary Source=\"/" + Utf8(dictionaries[0]->uri) + "\">",
                                    "</ResourceDictionary>", "</Canvas.Resources>",
                                    "<Path Data=\"M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z\" "
                                    "Fill=\"{StaticResource QXdmWatermarkKey}\">",
                                    "</Path>", "</Canvas>"));
    // Both parts attached to each page, the font first.
    ASSERT_EQ(job.job.pages[page]->PageParts().size(), 2u);
    EXPECT_EQ(job.job.pages[page]->PageParts()[0].Get(), fonts[0]->part.Get());
    EXPECT_EQ(job.job.pages[page]->PageParts()[1].Get(), dictionaries[0]->part.Get());
  }
}

// The sample page in another language: its root's xml:lang replaced.
std::string SamplePageIn(const std::string& language) {
  std::string page = kSamplePage;
  const std::string declared = "xml:lang=\"en-US\"";
  page.replace(page.find(declared), declared.size(), "xml:lang=\"" + language + "\"");
  return page;
}

// The font part's bytes hold the face's name as its name table spells it
// (UTF-16, big-endian), past the obfuscated first 32 bytes.
bool FontPartNames(const CFakeConsumer::Record& part, const std::u16string& family) {
  std::string name;
  for (const char16_t unit : family) {
    name += static_cast<char>(unit >> 8);
    name += static_cast<char>(unit & 0xFF);
  }
  return part.stream && part.stream->Bytes().find(name, 32) != std::string::npos;
}

// A text the face asked for lacks is drawn with the faces of the page's
// language: Simplified Chinese for zh-CN, Traditional for zh-HK. Pages in
// one language share the mark and its parts.
TEST_F(WatermarkFilterTest, ChoosesTheFallbackFaceByThePagesLanguage) {
  WatermarkTicket ticket;
  ticket.text = hermetic_fonts::kHanText;
  WatermarkJobScript script(1, 4, WatermarkTicketText(ticket));
  script.pageMarkups = {SamplePageIn("zh-CN"), SamplePageIn("zh-HK"), SamplePageIn("zh-CN"),
                        SamplePageIn("zh-Hant-HK")};
  CWatermarkJob job(script);
  ASSERT_EQ(job.Run(), S_OK);
  EXPECT_THAT(job.RewrittenPages(), ElementsAre(0, 1, 2, 3));
  const auto fonts = job.NewParts(IID_IPartFont);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_TRUE(FontPartNames(*fonts[0], hermetic_fonts::kHanSimplified));
  EXPECT_FALSE(FontPartNames(*fonts[0], hermetic_fonts::kHanTraditional));
  EXPECT_TRUE(FontPartNames(*fonts[1], hermetic_fonts::kHanTraditional));
  EXPECT_EQ(job.NewParts(IID_IPartResourceDictionary).size(), 2u);
  const auto fontOf = [&](int page) { return job.job.pages[page]->PageParts().at(0).Get(); };
  EXPECT_EQ(fontOf(0), fonts[0]->part.Get());
  EXPECT_EQ(fontOf(1), fonts[1]->part.Get());
  EXPECT_EQ(fontOf(2), fonts[0]->part.Get());
  EXPECT_EQ(fontOf(3), fonts[1]->part.Get()) << "zh-Hant-HK is written another way, the same choice";
}

// The job's resolution, read from the sequence's effective ticket, scales
// every dot value of the page.
TEST_F(WatermarkFilterTest, DrawsWithTheJobsResolution) {
  const struct {
    const char16_t* resolution;
    const char* rectangle;
  } cases[] = {
      {u"600dpi", "M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z"},
      {u"1200dpi", "M 0,0 L 0,561.200000 396.800000,561.200000 396.800000,0 z"},
      // An option outside the list keeps the filter's 600 dpi.
      {u"600DPI", "M 0,0 L 0,1122.400000 793.600000,1122.400000 793.600000,0 z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.resolution));
    WatermarkTicket ticket;
    ticket.resolution = c.resolution;
    CWatermarkJob job({1, 1, WatermarkTicketText(ticket)});
    ASSERT_EQ(job.Run(), S_OK);
    EXPECT_NE(job.SentMarkup(0).find(std::string("<Path Data=\"") + c.rectangle + "\""), std::string::npos);
  }
}

// Short of a fatal failure, a page that cannot get its watermark goes on as
// it was, and the run goes on with the next page.
TEST_F(WatermarkFilterTest, SendsAPageOnUntouchedWhenItsWatermarkCannotBeMade) {
  const struct {
    const char* name;
    void (*script)(CWatermarkJob&);
    bool writeStreamTaken;
  } cases[] = {
      {"the page's ticket cannot be read",
       [](CWatermarkJob& job) { job.job.pages[0]->FailGetPrintTicketWith(E_ACCESSDENIED); }, false},
      {"the font part cannot be created",
       [](CWatermarkJob& job) { job.pipeline.consumer->FailAt(Call::GetNewEmptyPart, 0, E_ACCESSDENIED); }, false},
      {"the page refuses its parts", [](CWatermarkJob& job) { job.job.pages[0]->FailSetPagePartWith(E_ACCESSDENIED); },
       false},
      {"the write stream cannot be had",
       [](CWatermarkJob& job) { job.job.pages[0]->FailGetWriteStreamWith(E_ACCESSDENIED); }, false},
      // The write stream was taken: it is closed without content, which
      // leaves the page's markup as it was.
      {"the page's markup cannot be read", [](CWatermarkJob& job) { job.job.pages[0]->FailGetStreamWith(E_ACCESSDENIED); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWatermarkJob job({1, 2, WatermarkOn()});
    c.script(job);
    ASSERT_EQ(job.Run(), S_OK);
    EXPECT_TRUE(job.Sent(0));
    EXPECT_EQ(job.SentMarkup(0), kSamplePage);
    const auto& streams = job.job.pages[0]->WriteStreams();
    EXPECT_EQ(streams.size(), c.writeStreamTaken ? 1u : 0u);
    for (const auto& stream : streams) {
      EXPECT_EQ(stream->CloseCount(), 1);
      EXPECT_TRUE(stream->Bytes().empty());
    }
    // The next page still gets its watermark.
    EXPECT_THAT(job.RewrittenPages(), ElementsAre(1));
    EXPECT_EQ(job.pipeline.managerControl->ShutdownRequests(), 0);
  }
}

// A fatal failure before the rewrite, and any failure once the page's markup
// is being parsed, stop the page and the run.
TEST_F(WatermarkFilterTest, StopsTheRunAtAPageThatFailsFatallyOrMidRewrite) {
  const struct {
    const char* name;
    const char* pageMarkup;
    void (*script)(CWatermarkJob&);
    HRESULT expected;
  } cases[] = {
      {"memory runs out creating the font part", kSamplePage,
       [](CWatermarkJob& job) { job.pipeline.consumer->FailAt(Call::GetNewEmptyPart, 0, E_OUTOFMEMORY); },
       E_OUTOFMEMORY},
      {"the write stream fails unexpectedly", kSamplePage,
       [](CWatermarkJob& job) { job.job.pages[0]->FailGetWriteStreamWith(E_UNEXPECTED); }, E_UNEXPECTED},
      {"the page's markup is not well-formed", "<FixedPage><Canvas></FixedPage>", [](CWatermarkJob&) {},
       XML_E_PARSE},
      {"the page's markup is no markup at all", "%PDF-1.4", [](CWatermarkJob&) {}, XML_E_PARSE},
  };
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkJobScript script{1, 2, WatermarkOn()};
    script.pageMarkup = c.pageMarkup;
    CWatermarkJob job(script);
    c.script(job);
    EXPECT_EQ(job.Run(), c.expected);
    EXPECT_FALSE(job.Sent(0));
    EXPECT_FALSE(job.Sent(1)) << "the run went on past the failed page";
    EXPECT_EQ(job.pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{c.expected});
    for (const auto& stream : job.job.pages[0]->WriteStreams()) EXPECT_EQ(stream->CloseCount(), 1);
  }
}

TEST_F(WatermarkFilterTest, StopsTheRunWhenALevelCannotBeEntered) {
  const struct {
    const char* name;
    void (*script)(CWatermarkJob&);
    Call notSent;
  } cases[] = {
      {"the sequence's ticket", [](CWatermarkJob& job) { job.job.sequence->FailGetPrintTicketWith(E_ACCESSDENIED); },
       Call::SendFixedDocumentSequence},
      {"a document's ticket", [](CWatermarkJob& job) { job.job.documents[0]->FailGetPrintTicketWith(E_ACCESSDENIED); },
       Call::SendFixedDocument},
  };
  CScopedEnvironment version("XPSWM_OS_VERSION", kShuttingSystem);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWatermarkJob job({1, 1, WatermarkOn()});
    c.script(job);
    EXPECT_EQ(job.Run(), E_ACCESSDENIED);
    EXPECT_EQ(job.pipeline.consumer->Count(c.notSent), 0u);
    EXPECT_EQ(job.pipeline.consumer->Count(Call::SendFixedPage), 0u);
    EXPECT_EQ(job.pipeline.managerControl->ShutdownReasons(), std::vector<HRESULT>{E_ACCESSDENIED});
  }
}

// A page the filter stamped in an earlier run: the mark's canvas, and the
// mark's dictionary and font among its resources; beside them a dictionary
// of the page's own whose name only looks like the filter's, and a canvas in
// the mark's shape that paints with it.
constexpr char16_t kEarlierDictionaryName[] = u"/QXWatermark_RD_1_2_3.xml";
constexpr char16_t kEarlierFontName[] = u"/0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf";
constexpr char16_t kLookalikeName[] = u"/QXWatermark_RD_4_5_6.xml";
constexpr char16_t kOwnFontName[] = u"/Resources/Own.odttf";

std::string CanvasPaintingWith(const std::string& dictionary, const std::string& key) {
  return "<Canvas><Canvas.Resources><ResourceDictionary Source=\"" + dictionary +
         "\"/></Canvas.Resources><Path Data=\"M 0,0 L 0,9 9,9 9,0 z\" Fill=\"{StaticResource " + key +
         "}\"/></Canvas>";
}

std::string DictionaryWith(const std::string& key) {
  return "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
         "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key=\"" +
         key + "\" Viewbox=\"0,0,9,9\" Viewport=\"0,0,9,9\"><VisualBrush.Visual><Canvas><Glyphs "
         "FontUri=\"/0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf\" UnicodeString=\"OLD\"/></Canvas>"
         "</VisualBrush.Visual></VisualBrush></ResourceDictionary>";
}

const std::string kOwnContent =
    "<Glyphs FontUri=\"/Resources/Own.odttf\" UnicodeString=\"text\"/>" +
    CanvasPaintingWith("/QXWatermark_RD_4_5_6.xml", "QXdmWatermarkKey");

std::vector<std::u16string> PageResourceNames(CFakeFixedPage& page) {
  std::vector<std::u16string> names;
  for (const CComPtr<IUnknown>& part : page.PageParts()) {
    CComPtr<IPartBase> base;
    if (SUCCEEDED(part->QueryInterface(IID_IPartBase, reinterpret_cast<void**>(&base)))) {
      BSTR uri = nullptr;
      base->GetUri(&uri);
      names.emplace_back(uri ? uri : u"");
      SysFreeString(uri);
    }
  }
  return names;
}

// Stamping again replaces the earlier mark and REMOVE takes it out, with its
// dictionary and font; settings that draw nothing and tickets that name no
// watermark leave the page alone. The page's own look-alike stays.
TEST_F(WatermarkFilterTest, ReplacesOrTakesOutOnlyTheMarkOfAnEarlierRun) {
  WatermarkTicket removal;
  removal.watermarkOption = u"REMOVE";
  const struct {
    const char* name;
    std::u16string ticket;
    bool rewritten;
    bool newMark;
  } cases[] = {
      {"settings that draw a watermark", WatermarkOn(), true, true},
      {"REMOVE", WatermarkTicketText(removal), true, false},
      {"settings that are off", WatermarkOff(), false, false},
      {"a ticket that names no watermark", PlainTicketText(), false, false},
  };
  const std::string source = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\">" + kOwnContent +
                             CanvasPaintingWith("/QXWatermark_RD_1_2_3.xml", "QXdmWatermarkKey") + "</FixedPage>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkJobScript script(1, 1, c.ticket);
    script.pageMarkup = source;
    CWatermarkJob job(script);
    CFakeFixedPage& page = *job.job.pages[0];
    ASSERT_EQ(page.SetPagePart(
                  MakeFake<CFakeResourceDictionaryPart>(kEarlierDictionaryName, DictionaryWith("QXdmWatermarkKey"))),
              S_OK);
    ASSERT_EQ(page.SetPagePart(MakeFake<CFakeFontPart>(kEarlierFontName, "font")), S_OK);
    ASSERT_EQ(page.SetPagePart(MakeFake<CFakeResourceDictionaryPart>(kLookalikeName, DictionaryWith("Mine"))), S_OK);
    ASSERT_EQ(page.SetPagePart(MakeFake<CFakeFontPart>(kOwnFontName, "font")), S_OK);
    ASSERT_EQ(job.Run(), S_OK);
    ASSERT_TRUE(job.Sent(0));

    const std::string sent = job.SentMarkup(0);
    if (!c.rewritten) {
      EXPECT_EQ(sent, source);
      EXPECT_EQ(PageResourceNames(page),
                (std::vector<std::u16string>{kEarlierDictionaryName, kEarlierFontName, kLookalikeName, kOwnFontName}));
      continue;
    }
    const std::string kept = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\">" + kOwnContent;
    EXPECT_EQ(sent.rfind(kept, 0), 0u) << sent;
    EXPECT_EQ(sent.find("QXWatermark_RD_1_2_3"), std::string::npos) << "the earlier mark stayed: " << sent;
    const std::vector<const CFakeConsumer::Record*> dictionaries = job.NewParts(IID_IPartResourceDictionary);
    const std::vector<const CFakeConsumer::Record*> fonts = job.NewParts(IID_IPartFont);
    std::vector<std::u16string> expected = {kLookalikeName, kOwnFontName};
    if (c.newMark) {
      ASSERT_EQ(dictionaries.size(), 1u);
      ASSERT_EQ(fonts.size(), 1u);
      EXPECT_EQ(sent.substr(kept.size()).rfind("<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_", 0),
                0u)
          << sent;
      expected.push_back(fonts[0]->uri);
      expected.push_back(dictionaries[0]->uri);
    } else {
      EXPECT_TRUE(dictionaries.empty());
      EXPECT_TRUE(fonts.empty());
      EXPECT_EQ(sent, kept + "</FixedPage>");
    }
    std::vector<std::u16string> names = PageResourceNames(page);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
}

// Pages stamped together share one dictionary: a job reads it once, and
// takes it out of every page.
TEST_F(WatermarkFilterTest, ReadsAnEarlierMarksDictionaryOncePerJob) {
  WatermarkTicket removal;
  removal.watermarkOption = u"REMOVE";
  WatermarkJobScript script(1, 3, WatermarkTicketText(removal));
  script.pageMarkup = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><Path Data=\"M 1,1\"/>" +
                      CanvasPaintingWith("/QXWatermark_RD_1_2_3.xml", "QXdmWatermarkKey") + "</FixedPage>";
  CWatermarkJob job(script);
  CComPtr<CFakeResourceDictionaryPart> dictionary =
      MakeFake<CFakeResourceDictionaryPart>(kEarlierDictionaryName, DictionaryWith("QXdmWatermarkKey"));
  for (const auto& page : job.job.pages) ASSERT_EQ(page->SetPagePart(dictionary), S_OK);
  ASSERT_EQ(job.Run(), S_OK);
  EXPECT_EQ(dictionary->Streams().size(), 1u);
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(job.SentMarkup(page), "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><Path Data=\"M 1,1\"/>"
                                    "</FixedPage>");
    EXPECT_TRUE(PageResourceNames(*job.job.pages[page]).empty());
  }
}

}  // namespace
