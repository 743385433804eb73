// Whole jobs through the module's entry point, as the pipeline runs them:
// the filter comes from DllGetClassObject, the per-user default ticket and
// the job's ticket are the shared fixtures, and the pages are real markup.
// A job that asks for a watermark gets every page rewritten with it, one
// embedded font part (to be obfuscated) whose glyphs are those of the
// original font, and one resource-dictionary part, both attached to every
// page; a job that asks for none passes through untouched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/xps/filter/filters/watermark/module_entry.h"
#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "platform/com/runtime.h"
#include "tests/driver/xps/filter/filters/watermark/flow/watermark_job.h"
#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"
#include "tests/driver/xps/filter/markup/reserializer/page_outline.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"

namespace {

using ::testing::ElementsAre;
using Call = CFakeConsumer::Call;

// Runs the job with the module's filter: the per-user default ticket from
// the fixtures, the job's ticket (if any) on the sequence.
HRESULT RunWithModule(CWatermarkJob& job, const char* jobTicket) {
  CComPtr<CFakeReadStreamFactory> userTicket = MakeFake<CFakeReadStreamFactory>(FixtureBytes("user_default_ticket.xml"));
  job.pipeline.propertyBag->SetUnknown(u"PerUserPrintTicket", static_cast<IPrintReadStreamFactory*>(userTicket));
  if (jobTicket) {
    job.job.sequence->SetPrintTicket(MakeFake<CFakePrintTicketPart>(u"/Metadata/Job_PT.xml", FixtureBytes(jobTicket)));
  }
  CComPtr<IPrintPipelineFilter> filter;
  HRESULT hr = DllGetClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, reinterpret_cast<void**>(&filter));
  if (FAILED(hr)) return hr;
  hr = job.pipeline.Initialize(filter);
  if (FAILED(hr)) return hr;
  return filter->StartOperation();
}

// The text between the quotes after name=" in markup.
std::string AttributeOf(const std::string& markup, const std::string& name) {
  const std::size_t at = markup.find(" " + name + "=\"");
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + name.size() + 3;
  return markup.substr(start, markup.find('"', start) - start);
}

std::vector<unsigned> GlyphIndices(const std::string& indices) {
  std::vector<unsigned> glyphs;
  std::stringstream list(indices);
  for (std::string entry; std::getline(list, entry, ';');) {
    // "(characters:glyphs)index" starts a cluster of several.
    const std::size_t close = entry.find(')');
    glyphs.push_back(static_cast<unsigned>(std::stoul(close == std::string::npos ? entry : entry.substr(close + 1))));
  }
  return glyphs;
}

class WatermarkJobEndToEnd : public WatermarkModelTest {};

TEST_F(WatermarkJobEndToEnd, AJobThatAsksForAWatermarkGetsItOnEveryPage) {
  CWatermarkJob job({2, 2});
  ASSERT_EQ(RunWithModule(job, "full_ticket.xml"), S_OK);
  EXPECT_EQ(job.pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(job.pipeline.managerControl->ShutdownRequests(), 0);

  // One font part, to be obfuscated, and one dictionary part for the job.
  const auto fonts = job.NewParts(IID_IPartFont);
  const auto dictionaries = job.NewParts(IID_IPartResourceDictionary);
  ASSERT_EQ(fonts.size(), 1u);
  ASSERT_EQ(dictionaries.size(), 1u);
  const auto* fontPart = static_cast<CFakeFontPart*>(static_cast<IPartFont*>(fonts[0]->part.Get()));
  EXPECT_EQ(fontPart->FontOptionsSet(), std::vector<EXpsFontOptions>{Font_Obfuscate});

  // The dictionary draws the ticket's text in the embedded font.
  const std::string dictionary = dictionaries[0]->stream->Bytes();
  CComPtr<IXMLDOMDocument2> parsed = ParseXpsMarkup(dictionary);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(SelectText(parsed, u"//xps:Glyphs/@UnicodeString"), u"Vertraulich \u2013 Entwurf & Kopie");
  EXPECT_EQ(SelectText(parsed, u"//xps:Glyphs/@FontUri"), fonts[0]->uri);
  EXPECT_EQ(SelectText(parsed, u"//xps:Glyphs/@Fill"), u"#FF0080");
  // Repeated (tile mode None, the copies are in the visual), framed by a
  // square, 40 % transparent.
  EXPECT_EQ(SelectText(parsed, u"//xps:VisualBrush/@TileMode"), u"None");
  EXPECT_NE(SelectText(parsed, u"//xps:Path/xps:Path.Data//xps:PolyLineSegment/@Points"), u"<none>");
  EXPECT_EQ(SelectText(parsed, u"//xps:VisualBrush/xps:VisualBrush.Visual/xps:Canvas/@Opacity"), u"0.600000");

  // Every glyph the dictionary draws is the original font's own glyph.
  const fonttest::CFreeTypeFace embedded(
      std::vector<BYTE>(fonts[0]->stream->Bytes().begin(), fonts[0]->stream->Bytes().end()));
  ASSERT_TRUE(embedded.Loaded()) << "the font part is no font";
  const fonttest::CFreeTypeFace original(fonttest::ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans-Bold.ttf")));
  ASSERT_TRUE(original.Loaded());
  const std::vector<unsigned> glyphs = GlyphIndices(AttributeOf(dictionary, "Indices"));
  ASSERT_EQ(glyphs.size(), 29u);
  for (const unsigned glyph : glyphs) {
    const fonttest::GlyphOutline outline = fonttest::OutlineOf(embedded.Get(), glyph);
    EXPECT_TRUE(outline.loaded) << "glyph " << glyph;
    EXPECT_EQ(outline, fonttest::OutlineOf(original.Get(), glyph)) << "glyph " << glyph;
  }

  // Every page: its own markup, then the watermark canvas naming the
  // dictionary, filling the sheet (9921 x 14031 dots at 1200 dpi, turned to
  // landscape); both parts attached.
  const std::vector<std::string> source = ReadPageOutline(kSamplePage).lines;
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(job.Sent(page));
    const PageOutline rewritten = ReadPageOutline(job.SentMarkup(page));
    ASSERT_EQ(rewritten.result, S_OK);
    std::vector<std::string> expected = source;
    const std::vector<std::string> mark = {
        "<Canvas>", "<Canvas.Resources>",
        "<ResourceDictionary Source=\"/" + Utf8(dictionaries[0]->uri) + "\">", "</ResourceDictionary>",
        "</Canvas.Resources>",
        "<Path Data=\"M 0,0 L 0,793.680000 1122.480000,793.680000 1122.480000,0 z\" "
        "Fill=\"{StaticResource QXdmWatermarkKey}\">",
        "</Path>", "</Canvas>"};
    expected.insert(expected.end() - 1, mark.begin(), mark.end());
    EXPECT_EQ(rewritten.lines, expected);
    EXPECT_THAT(job.job.pages[page]->PageParts(),
                ElementsAre(CComPtr<IUnknown>(fonts[0]->part), CComPtr<IUnknown>(dictionaries[0]->part)));
  }
}

TEST_F(WatermarkJobEndToEnd, AJobThatAsksForNoWatermarkPassesThroughUntouched) {
  const struct {
    const char* name;
    const char* jobTicket;
  } cases[] = {
      {"the per-user ticket alone", nullptr},
      {"a job ticket without the watermark", "user_default_ticket.xml"},
      {"a job ticket that switches it off", "watermark_off.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWatermarkJob job({2, 2});
    ASSERT_EQ(RunWithModule(job, c.jobTicket), S_OK);
    // The very parts provided, in their order, and nothing else.
    std::vector<IUnknown*> sent;
    for (const CFakeConsumer::Record& record : job.pipeline.consumer->Records()) {
      if (record.call != Call::CloseSender) sent.push_back(record.part.Get());
    }
    const std::vector<IUnknown*> provided = {
        static_cast<IXpsDocument*>(job.job.xpsDocument.Get()), static_cast<IFixedDocumentSequence*>(job.job.sequence.Get()),
        static_cast<IFixedDocument*>(job.job.documents[0].Get()), static_cast<IFixedPage*>(job.job.pages[0].Get()),
        static_cast<IFixedPage*>(job.job.pages[1].Get()), static_cast<IFixedDocument*>(job.job.documents[1].Get()),
        static_cast<IFixedPage*>(job.job.pages[2].Get()), static_cast<IFixedPage*>(job.job.pages[3].Get())};
    EXPECT_EQ(sent, provided);
    for (const auto& page : job.job.pages) {
      EXPECT_TRUE(page->WriteStreams().empty());
      EXPECT_TRUE(page->PageParts().empty());
      EXPECT_EQ(page->Content(), kSamplePage);
    }
  }
}

}  // namespace
