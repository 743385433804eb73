// WriteResources: the font part and the dictionary part written once per key
// and job through the resource cache, attached to every page that uses them,
// and their names kept for the markup.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver/xps/filter/markup/resource_cache.h"
#include "tests/driver/xps/filter/filters/watermark/model/model_test_support.h"
#include "tests/support/fake_consumer.h"
#include "tests/support/fake_parts.h"

namespace {

using Call = CFakeConsumer::Call;

// The parts the consumer was asked to create, by interface.
std::vector<const CFakeConsumer::Record*> NewParts(const CFakeConsumer& consumer, REFIID iid) {
  std::vector<const CFakeConsumer::Record*> parts;
  for (const CFakeConsumer::Record& record : consumer.Records()) {
    if (record.call == Call::GetNewEmptyPart && IsEqualGUID(record.iid, iid)) parts.push_back(&record);
  }
  return parts;
}

class WriteResourcesTest : public WatermarkModelTest {
 protected:
  CResourceCache cache_;
  CComPtr<CFakeConsumer> consumer_ = MakeFake<CFakeConsumer>();
};

TEST_F(WriteResourcesTest, WritesTheFontAndTheDictionaryAndAttachesBothToThePage) {
  WatermarkTicket request;
  request.text = u"Tom & Jerry <3";
  std::unique_ptr<CTextWatermark> watermark = Create(request);
  ASSERT_TRUE(watermark);
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
  ASSERT_EQ(watermark->WriteResources(consumer_, page, &cache_, XpsMarkupNamespaces()), S_OK);

  const auto fonts = NewParts(*consumer_, IID_IPartFont);
  const auto dictionaries = NewParts(*consumer_, IID_IPartResourceDictionary);
  ASSERT_EQ(fonts.size(), 1u);
  ASSERT_EQ(dictionaries.size(), 1u);
  EXPECT_EQ(consumer_->Count(Call::GetNewEmptyPart), 2u);

  // The font: a GUID-named part, to be obfuscated, holding an sfnt font.
  const std::string fontUri = Utf8(fonts[0]->uri);
  EXPECT_TRUE(std::regex_match(fontUri, std::regex("/[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.odttf"))) << fontUri;
  EXPECT_EQ(fonts[0]->uri, watermark->FontPartUri());
  const auto* fontPart = static_cast<CFakeFontPart*>(static_cast<IPartFont*>(fonts[0]->part.Get()));
  EXPECT_EQ(fontPart->FontOptionsSet(), std::vector<EXpsFontOptions>{Font_Obfuscate});
  EXPECT_EQ(fonts[0]->stream->Bytes().substr(0, 4), std::string("\0\1\0\0", 4));
  EXPECT_EQ(fonts[0]->stream->CloseCount(), 1);

  // The dictionary: named after the watermark, holding the brush whose
  // glyphs name the font part, without an XML declaration.
  const std::string dictionaryUri = Utf8(dictionaries[0]->uri);
  EXPECT_TRUE(std::regex_match(dictionaryUri, std::regex("QXWatermark_RD_-?[0-9]+_-?[0-9]+_[0-9]+\\.xml")))
      << dictionaryUri;
  EXPECT_EQ(dictionaries[0]->uri, watermark->DictionaryPartUri());
  const std::string& content = dictionaries[0]->stream->Bytes();
  EXPECT_EQ(content.rfind("<ResourceDictionary", 0), 0u) << content.substr(0, 60);
  EXPECT_EQ(dictionaries[0]->stream->CloseCount(), 1);
  CComPtr<IXMLDOMDocument2> dictionary = ParseXpsMarkup(content);
  ASSERT_TRUE(dictionary) << "the dictionary part does not parse";
  EXPECT_EQ(SelectText(dictionary, u"/xps:ResourceDictionary/xps:VisualBrush/@x:Key"), u"QXdmWatermarkKey");
  EXPECT_EQ(SelectText(dictionary, u"//xps:Glyphs/@FontUri"), watermark->FontPartUri());
  EXPECT_EQ(SelectText(dictionary, u"//xps:Glyphs/@UnicodeString"), u"Tom & Jerry <3");

  // Both parts attached to the page, font first.
  ASSERT_EQ(page->PageParts().size(), 2u);
  EXPECT_EQ(page->PageParts()[0].Get(), static_cast<IUnknown*>(fonts[0]->part.Get()));
  EXPECT_EQ(page->PageParts()[1].Get(), static_cast<IUnknown*>(dictionaries[0]->part.Get()));
}

// Two pages of one job meet the same cache. They share a part exactly when
// their keys match: the font part by face, style and text, the dictionary by
// everything its drawing depends on.
TEST_F(WriteResourcesTest, SharesPartsBetweenPagesWhoseKeysMatch) {
  WatermarkTicket first;
  first.fontName = u"No Such Face";
  const struct {
    const char* name;
    WatermarkTicket second;
    std::size_t fontParts;
    std::size_t dictionaryParts;
  } cases[] = {
      {"equal settings", first, 1, 1},
      {"only the first-page flag differs", [&] { auto t = first; t.firstPageOnly = true; return t; }(), 1, 1},
      // Neither name is installed: both fall back to the same face.
      {"another font name for the same face", [&] { auto t = first; t.fontName = u"No Other Face"; return t; }(),
       1, 1},
      {"another angle", [&] { auto t = first; t.angle = 30; return t; }(), 1, 2},
      {"another text", [&] { auto t = first; t.text = u"COPY"; return t; }(), 2, 2},
      {"another style", [&] { auto t = first; t.fontStyle = u"Bold"; return t; }(), 2, 2},
      {"another printable height",
       [&] { auto t = first; t.paperDots[3] = 6000; return t; }(), 1, 2},
      {"another top margin", [&] { auto t = first; t.paperDots[5] = 300; return t; }(), 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResourceCache cache;
    CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
    std::unique_ptr<CTextWatermark> one = Create(first);
    std::unique_ptr<CTextWatermark> two = Create(c.second);
    ASSERT_TRUE(one && two);
    CComPtr<CFakeFixedPage> pageOne = MakeFake<CFakeFixedPage>();
    CComPtr<CFakeFixedPage> pageTwo = MakeFake<CFakeFixedPage>();
    ASSERT_EQ(one->WriteResources(consumer, pageOne, &cache, XpsMarkupNamespaces()), S_OK);
    ASSERT_EQ(two->WriteResources(consumer, pageTwo, &cache, XpsMarkupNamespaces()), S_OK);
    EXPECT_EQ(NewParts(*consumer, IID_IPartFont).size(), c.fontParts);
    EXPECT_EQ(NewParts(*consumer, IID_IPartResourceDictionary).size(), c.dictionaryParts);
    // Each page names the parts it was given.
    EXPECT_EQ(c.fontParts == 1, std::u16string(one->FontPartUri()) == two->FontPartUri());
    EXPECT_EQ(c.dictionaryParts == 1,
              std::u16string(one->DictionaryPartUri()) == two->DictionaryPartUri());
    EXPECT_EQ(pageOne->PageParts().size(), 2u);
    EXPECT_EQ(pageTwo->PageParts().size(), 2u);
  }
}

TEST_F(WriteResourcesTest, StopsAtTheFirstPartThatCannotBeWritten) {
  const struct {
    const char* name;
    std::size_t failingPart;  // which GetNewEmptyPart fails: 0 the font, 1 the dictionary
    std::size_t partsCreated;
    std::size_t partsAttached;
    bool fontNamed;
  } cases[] = {
      {"the font part", 0, 1, 0, false},
      // The page goes out unchanged: it must not reference the font part.
      {"the dictionary part", 1, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
    consumer->FailAt(Call::GetNewEmptyPart, c.failingPart, E_ACCESSDENIED);
    CResourceCache cache;
    std::unique_ptr<CTextWatermark> watermark = Create(WatermarkTicket{});
    ASSERT_TRUE(watermark);
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
    EXPECT_EQ(watermark->WriteResources(consumer, page, &cache, XpsMarkupNamespaces()), E_ACCESSDENIED);
    EXPECT_EQ(consumer->Count(Call::GetNewEmptyPart), c.partsCreated);
    EXPECT_EQ(page->PageParts().size(), c.partsAttached);
    EXPECT_EQ(std::u16string(watermark->FontPartUri()).empty(), !c.fontNamed);
    EXPECT_EQ(std::u16string(watermark->DictionaryPartUri()), u"");
  }
}

TEST_F(WriteResourcesTest, PassesOnAPageThatRefusesItsParts) {
  std::unique_ptr<CTextWatermark> watermark = Create(WatermarkTicket{});
  ASSERT_TRUE(watermark);
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
  page->FailSetPagePartWith(E_OUTOFMEMORY);
  EXPECT_EQ(watermark->WriteResources(consumer_, page, &cache_, XpsMarkupNamespaces()), E_OUTOFMEMORY);
  // Both parts are written before the page is asked to reference any.
  EXPECT_EQ(NewParts(*consumer_, IID_IPartResourceDictionary).size(), 1u);
  EXPECT_TRUE(page->PageParts().empty());
}

TEST_F(WriteResourcesTest, RefusesMissingArguments) {
  std::unique_ptr<CTextWatermark> watermark = Create(WatermarkTicket{});
  ASSERT_TRUE(watermark);
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
  EXPECT_EQ(watermark->WriteResources(nullptr, page, &cache_, XpsMarkupNamespaces()), E_POINTER);
  EXPECT_EQ(watermark->WriteResources(consumer_, nullptr, &cache_, XpsMarkupNamespaces()), E_POINTER);
  EXPECT_EQ(watermark->WriteResources(consumer_, page, nullptr, XpsMarkupNamespaces()), E_POINTER);
  EXPECT_TRUE(consumer_->Records().empty());
}

}  // namespace
