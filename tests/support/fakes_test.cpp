// The fakes other tests build on: the behaviour those tests take for granted
// and the framework's own tests do not reach.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_pipeline.h"

namespace {

using Call = CFakeConsumer::Call;
using ::testing::ElementsAre;

// Builds the name from the BSTR's stored length, then frees the string the part allocated.
std::u16string NameOf(IPartBase* part) {
  BSTR uri = nullptr;
  EXPECT_EQ(part->GetUri(&uri), S_OK);
  std::u16string name(uri, SysStringLen(uri));
  SysFreeString(uri);
  return name;
}

// Checks that GetNewEmptyPart creates font and resource dictionary parts, records each stream's
// bytes and close count, and records the refused image request as well.
TEST(FakeConsumer, NewEmptyPartsOfBothKindsCaptureWhatIsWritten) {
  CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
  IPartFont* font = nullptr;
  IPrintWriteStream* fontStream = nullptr;
  ASSERT_EQ(consumer->GetNewEmptyPart(u"/Resources/a.odttf", IID_IPartFont, reinterpret_cast<void**>(&font),
                                      &fontStream),
            S_OK);
  EXPECT_EQ(NameOf(font), u"/Resources/a.odttf");
  EXPECT_EQ(font->SetFontOptions(Font_Obfuscate), S_OK);
  ULONG written = 0;
  EXPECT_EQ(fontStream->WriteBytes("OTTO", 4, &written), S_OK);
  fontStream->Close();

  IPartResourceDictionary* dictionary = nullptr;
  IPrintWriteStream* dictionaryStream = nullptr;
  ASSERT_EQ(consumer->GetNewEmptyPart(u"/Resources/d.xml", IID_IPartResourceDictionary,
                                      reinterpret_cast<void**>(&dictionary), &dictionaryStream),
            S_OK);
  // other points at itself, so the check below shows GetNewEmptyPart set it to null on
  // E_NOINTERFACE.
  void* other = &other;
  IPrintWriteStream* otherStream = nullptr;
  EXPECT_EQ(consumer->GetNewEmptyPart(u"/x", IID_IPartImage, &other, &otherStream), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  const std::vector<CFakeConsumer::Record>& records = consumer->Records();
  // Three records: the refused request is recorded along with the two that succeeded.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].call, Call::GetNewEmptyPart);
  EXPECT_TRUE(IsEqualGUID(records[0].iid, IID_IPartFont));
  EXPECT_EQ(records[0].stream->Bytes(), "OTTO");
  EXPECT_EQ(records[0].stream->CloseCount(), 1);
  // The font options are read through the concrete fake behind the interface pointer.
  auto* fontPart = static_cast<CFakeFontPart*>(font);
  EXPECT_THAT(fontPart->FontOptionsSet(), ElementsAre(Font_Obfuscate));
  EXPECT_EQ(records[1].uri, u"/Resources/d.xml");
  EXPECT_EQ(records[2].result, E_NOINTERFACE);

  // The test holds one reference to each part and stream it was given and must release them
  // itself.
  font->Release();
  fontStream->Release();
  dictionary->Release();
  dictionaryStream->Release();
}

TEST(FakeConsumer, ScriptedFailureIsRecordedAndAnsweredOnce) {
  CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
  // The index counts from 0: index 1 fails the second SendFixedPage, and the third succeeds again.
  consumer->FailAt(Call::SendFixedPage, 1, E_ACCESSDENIED);
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
  EXPECT_EQ(consumer->SendFixedPage(page), S_OK);
  EXPECT_EQ(consumer->SendFixedPage(page), E_ACCESSDENIED);
  EXPECT_EQ(consumer->SendFixedPage(page), S_OK);
  EXPECT_EQ(consumer->Records()[1].result, E_ACCESSDENIED);
  // 4 references: the test's creation one plus one held by each of the three records, the failed
  // call's included.
  EXPECT_EQ(page->References(), 4u) << "each record holds the page";
}

TEST(FakeFixedPage, ResourcesAttachedCanBeFoundIteratedAndDeletedByName) {
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/Documents/1/Pages/1.fpage", "<FixedPage/>");
  CComPtr<CFakeFontPart> font = MakeFake<CFakeFontPart>(u"/Resources/f.odttf");
  CComPtr<CFakeResourceDictionaryPart> dictionary = MakeFake<CFakeResourceDictionaryPart>(u"/Resources/d.xml");
  // The casts pick the interface pointer each part is attached through.
  ASSERT_EQ(page->SetPagePart(static_cast<IPartFont*>(font)), S_OK);
  ASSERT_EQ(page->SetPagePart(static_cast<IPartResourceDictionary*>(dictionary)), S_OK);

  IUnknown* found = nullptr;
  ASSERT_EQ(page->GetPagePart(u"/Resources/d.xml", &found), S_OK);
  // GetPagePart answers the IUnknown reached through the dictionary's interface, so the comparison
  // uses the same cast chain.
  EXPECT_EQ(found, static_cast<IUnknown*>(static_cast<IPartResourceDictionary*>(dictionary)));
  found->Release();
  EXPECT_EQ(page->GetPagePart(u"/Resources/none", &found), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));

  IXpsPartIterator* iterator = nullptr;
  ASSERT_EQ(page->GetXpsPartIterator(&iterator), S_OK);
  std::vector<std::u16string> names;
  // Iteration follows attach order, the font first.
  for (iterator->Reset(); !iterator->IsDone(); iterator->Next()) {
    BSTR uri = nullptr;
    IUnknown* part = nullptr;
    ASSERT_EQ(iterator->Current(&uri, &part), S_OK);
    names.emplace_back(uri);
    SysFreeString(uri);
    part->Release();
  }
  iterator->Release();
  EXPECT_THAT(names, ElementsAre(u"/Resources/f.odttf", u"/Resources/d.xml"));

  EXPECT_EQ(page->DeleteResource(u"/Resources/f.odttf"), S_OK);
  EXPECT_EQ(page->PageParts().size(), 1u);
  // Only the test's creation reference is left, so DeleteResource released the page's reference to
  // the font.
  EXPECT_EQ(font->References(), 1u);
}

TEST(FakeFixedPage, ContentAndTicketAndWriteStreams) {
  CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>(u"/p.fpage", "<FixedPage/>");
  // ticket starts out pointing at itself, so the check below shows the not-found GetPrintTicket
  // set it to null.
  IPartPrintTicket* ticket = reinterpret_cast<IPartPrintTicket*>(&ticket);
  EXPECT_EQ(page->GetPrintTicket(&ticket), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(ticket, nullptr);
  CComPtr<CFakePrintTicketPart> own = MakeFake<CFakePrintTicketPart>(u"/p.pt", "<psf:PrintTicket/>");
  page->SetPrintTicket(own);
  ASSERT_EQ(page->GetPrintTicket(&ticket), S_OK);
  EXPECT_EQ(ticket, static_cast<IPartPrintTicket*>(own));
  ticket->Release();
  page->FailGetPrintTicketWith(E_ACCESSDENIED);
  EXPECT_EQ(page->GetPrintTicket(&ticket), E_ACCESSDENIED);
  // 3 counts every GetPrintTicket, the not-found and the failing calls included.
  EXPECT_EQ(page->TicketRequests(), 3);

  // Every GetStream starts from the beginning.
  for (int i = 0; i < 2; ++i) {
    IPrintReadStream* stream = nullptr;
    ASSERT_EQ(page->GetStream(&stream), S_OK);
    char buffer[32];
    ULONG read = 0;
    BOOL end = FALSE;
    // The 32-byte buffer is larger than the 12 content bytes, so one read returns them all and
    // sets the end flag.
    ASSERT_EQ(stream->ReadBytes(buffer, sizeof(buffer), &read, &end), S_OK);
    EXPECT_EQ(std::string(buffer, read), "<FixedPage/>");
    EXPECT_TRUE(end);
    stream->Release();
  }

  IPrintWriteStream* output = nullptr;
  ASSERT_EQ(page->GetWriteStream(&output), S_OK);
  output->WriteBytes("<FixedPage>", 11, nullptr);
  output->Close();
  // The late write is refused and counted rather than appended, as the checks on WriteStreams
  // below show.
  EXPECT_EQ(output->WriteBytes("late", 4, nullptr), E_UNEXPECTED);
  output->Release();
  ASSERT_EQ(page->WriteStreams().size(), 1u);
  EXPECT_EQ(page->WriteStreams()[0]->Bytes(), "<FixedPage>");
  EXPECT_EQ(page->WriteStreams()[0]->WritesAfterClose(), 1);
}

TEST(FakePropertyBag, AnswersCopiesAndRecordsEveryRequest) {
  CComPtr<CFakePropertyBag> bag = MakeFake<CFakePropertyBag>();
  CComPtr<CFakeReadStreamFactory> factory = MakeFake<CFakeReadStreamFactory>("<ticket/>");
  bag->SetString(u"PrinterName", u"Office");
  bag->SetUnknown(u"PerUserPrintTicket", static_cast<IPrintReadStreamFactory*>(factory));
  // 2 references: the test's creation one and the one the bag added.
  EXPECT_EQ(factory->References(), 2u);

  VARIANT value;
  ASSERT_EQ(bag->GetProperty(u"PrinterName", &value), S_OK);
  EXPECT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(value.bstrVal), u"Office");
  VariantClear(&value);
  ASSERT_EQ(bag->GetProperty(u"PerUserPrintTicket", &value), S_OK);
  // The copy handed out adds a third reference, which VariantClear drops again.
  EXPECT_EQ(factory->References(), 3u);
  VariantClear(&value);
  EXPECT_EQ(bag->GetProperty(u"Missing", &value), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  // GetProperty reinitialised value before failing, so it reads VT_EMPTY.
  EXPECT_EQ(value.vt, VT_EMPTY);
  bag->FailProperty(u"PrinterName", E_FAIL);
  EXPECT_EQ(bag->GetProperty(u"PrinterName", &value), E_FAIL);

  // Both the missing name and the failing name are in the list, in call order.
  EXPECT_THAT(bag->Requests(), ElementsAre(u"PrinterName", u"PerUserPrintTicket", u"Missing", u"PrinterName"));
  EXPECT_EQ(bag->DeleteProperty(u"PerUserPrintTicket"), TRUE);
  // Deleting the property drops the bag's reference, leaving only the test's.
  EXPECT_EQ(factory->References(), 1u);
  EXPECT_EQ(bag->DeleteProperty(u"PerUserPrintTicket"), FALSE);
}

// Checks the constructor's bag end to end: the printer name string, and a ticket factory that is
// pipeline.userTicket and yields kMinimalUserTicket.
TEST(FakePipeline, BagHoldsAPrinterNameAndTheMinimalUserTicket) {
  CFakePipeline pipeline;
  VARIANT value;
  ASSERT_EQ(pipeline.propertyBag->GetProperty(u"PrinterName", &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(value.bstrVal), CFakePipeline::kPrinterName);
  VariantClear(&value);

  ASSERT_EQ(pipeline.propertyBag->GetProperty(u"PerUserPrintTicket", &value), S_OK);
  ASSERT_EQ(value.vt, VT_UNKNOWN);
  IPrintReadStreamFactory* factory = nullptr;
  // QueryInterface through the stored IUnknown gives back the same factory pointer, because
  // CFakeUnknown answers every interface with one pointer.
  ASSERT_EQ(value.punkVal->QueryInterface(IID_IPrintReadStreamFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory, static_cast<IPrintReadStreamFactory*>(pipeline.userTicket));
  VariantClear(&value);
  IPrintReadStream* stream = nullptr;
  ASSERT_EQ(factory->GetStream(&stream), S_OK);
  factory->Release();
  // The buffer is larger than the ticket text, so a single ReadBytes returns all of it.
  char buffer[512];
  ULONG read = 0;
  BOOL end = FALSE;
  ASSERT_EQ(stream->ReadBytes(buffer, sizeof(buffer), &read, &end), S_OK);
  stream->Release();
  EXPECT_EQ(std::string(buffer, read), kMinimalUserTicket);
}

}  // namespace
