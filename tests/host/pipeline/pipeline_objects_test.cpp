// The host's pipeline objects seen as a filter sees them: the provider's
// parts in order, print tickets and resources, streams, new parts, and the
// calls the consumer refuses.

#include <fcntl.h>
#include <gtest/gtest.h>

#include "host/package/font_obfuscation.h"
#include "host/pipeline/consumer.h"
#include "host/pipeline/host_printer.h"
#include "host/pipeline/manager_control.h"
#include "host/pipeline/property_bag.h"
#include "host/pipeline/provider.h"
#include "host/pipeline/read_stream.h"
#include "host/pipeline/wide_text.h"
#include "tests/host/pipeline/job_runner.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

// Returns object queried for T's interface, or null when object is null or does not offer it, so
// tests can check support with EXPECT_TRUE and EXPECT_FALSE.
template <typename T>
CComPtr<T> As(IUnknown* object) {
  CComPtr<T> answer;
  if (object) object->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&answer));
  return answer;
}

// The BSTR from GetUri is converted to UTF-8 and then freed.
std::string UriOf(IPartBase* part) {
  BSTR uri = nullptr;
  EXPECT_EQ(part->GetUri(&uri), S_OK);
  std::string text = Utf8FromWide(uri);
  SysFreeString(uri);
  return text;
}

// Reads the part's stream in 1000-byte chunks until it reports the end; a read of zero bytes also
// stops the loop, so a stream that never sets end cannot loop forever.
std::string ContentOf(IPartBase* part) {
  CComPtr<IPrintReadStream> stream;
  EXPECT_EQ(part->GetStream(&stream), S_OK);
  std::string content;
  char buffer[1000];
  BOOL end = FALSE;
  while (!end) {
    ULONG read = 0;
    EXPECT_EQ(stream->ReadBytes(buffer, sizeof(buffer), &read, &end), S_OK);
    content.append(buffer, read);
    if (read == 0) break;
  }
  return content;
}

class PipelineObjects : public ::testing::Test {
 protected:
  // Builds an XPS package from shape, lets edit change its entries, writes it as in.xps, and makes
  // one job that reads in.xps and writes out.xps. Provider and consumer share that job, so parts
  // handed out by one can be sent through the other.
  void Open(const XpsShape& shape, const std::function<void(std::vector<ZipEntry>&)>& edit = {}) {
    std::vector<ZipEntry> entries = MakeXpsEntries(shape);
    if (edit) edit(entries);
    WriteZip(dir_.Path("in.xps"), entries);
    const std::string out = dir_.Path("out.xps");
    job_ = std::make_shared<CJobContext>(std::make_unique<CXpsPackage>(dir_.Path("in.xps")),
                                         std::make_unique<COutputFile>(open(out.c_str(), O_WRONLY | O_CREAT, 0644), out));
    provider_.Attach(new CHostProvider(job_));
    consumer_.Attach(new CHostConsumer(job_));
  }

  // Each call returns the provider's next part in XPS order, and null once every part has been
  // handed out.
  CComPtr<IUnknown> Next() {
    CComPtr<IUnknown> part;
    EXPECT_EQ(provider_->GetXpsPart(&part), S_OK);
    return part;
  }

  // Takes the provider up to page number `page` (from 1) of the first document.
  CComPtr<IFixedPage> Page(int page) {
    // Skips the IXpsDocument, the sequence, the first fixed document and the pages before the one
    // asked for; for page 1, 2 + 1 = 3 parts are skipped, and the fourth is page 1.
    for (int i = 0; i < 2 + page; ++i) Next();
    CComPtr<IFixedPage> fixedPage = As<IFixedPage>(Next());
    EXPECT_TRUE(fixedPage);
    return fixedPage;
  }

  // Finishes the shared writer and returns out.xps by item name; item names have no leading slash,
  // unlike part URIs.
  std::map<std::string, std::string> Finish() {
    job_->Writer().Finish();
    return ItemsOf(dir_.Path("out.xps"));
  }

  CTempDir dir_;
  std::shared_ptr<CJobContext> job_;
  CComPtr<IXpsDocumentProvider> provider_;
  CComPtr<IXpsDocumentConsumer> consumer_;
};

// With two documents of two pages each, the parts come as document, sequence, then each fixed
// document followed by its pages; after the last part, the provider keeps answering S_OK with
// null.
TEST_F(PipelineObjects, ProviderHandsOutThePartsInXpsOrder) {
  XpsShape shape;
  shape.documents = 2;
  Open(shape);
  EXPECT_TRUE(As<IXpsDocument>(Next()));
  EXPECT_EQ(UriOf(As<IFixedDocumentSequence>(Next())), "/FixedDocumentSequence.fdseq");
  for (const char* document : {"/Documents/1/", "/Documents/2/"}) {
    EXPECT_EQ(UriOf(As<IFixedDocument>(Next())), std::string(document) + "FixedDocument.fdoc");
    EXPECT_EQ(UriOf(As<IFixedPage>(Next())), std::string(document) + "Pages/1.fpage");
    EXPECT_EQ(UriOf(As<IFixedPage>(Next())), std::string(document) + "Pages/2.fpage");
  }
  EXPECT_FALSE(Next());
  EXPECT_FALSE(Next());
}

// Each level answers with its own ticket; ticket is released before each reuse so that the out
// parameter starts empty.
TEST_F(PipelineObjects, EachLevelAnswersWithItsOwnPrintTicket) {
  XpsShape shape;
  shape.sequenceTicket = shape.documentTickets = shape.pageTickets = true;
  Open(shape);
  Next();
  CComPtr<IPartPrintTicket> ticket;
  ASSERT_EQ(As<IFixedDocumentSequence>(Next())->GetPrintTicket(&ticket), S_OK);
  EXPECT_EQ(UriOf(ticket), "/Metadata/Sequence_PT.xml");
  EXPECT_NE(ContentOf(ticket).find("<!-- sequence -->"), std::string::npos);
  ticket.Release();
  ASSERT_EQ(As<IFixedDocument>(Next())->GetPrintTicket(&ticket), S_OK);
  EXPECT_EQ(UriOf(ticket), "/Documents/1/Metadata/Document_PT.xml");
  ticket.Release();
  ASSERT_EQ(As<IFixedPage>(Next())->GetPrintTicket(&ticket), S_OK);
  EXPECT_NE(ContentOf(ticket).find("<!-- page 1.1 -->"), std::string::npos);
}

// A default shape has no tickets, so all three levels answer not found and ticket stays null.
TEST_F(PipelineObjects, PartsWithoutTicketSayNotFound) {
  Open({});
  Next();
  CComPtr<IPartPrintTicket> ticket;
  EXPECT_EQ(As<IFixedDocumentSequence>(Next())->GetPrintTicket(&ticket), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(As<IFixedDocument>(Next())->GetPrintTicket(&ticket), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(As<IFixedPage>(Next())->GetPrintTicket(&ticket), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_FALSE(ticket);
}

// Page 1 of the default shape has exactly one resource, the test font, and the iterator is done
// after it.
TEST_F(PipelineObjects, PageShowsItsResourcesAndLetsThemGo) {
  Open({});
  CComPtr<IFixedPage> page = Page(1);
  const std::string fontName = std::string("/Resources/") + kTestFontGuid + ".odttf";

  CComPtr<IXpsPartIterator> iterator;
  ASSERT_EQ(page->GetXpsPartIterator(&iterator), S_OK);
  ASSERT_FALSE(iterator->IsDone());
  BSTR uri = nullptr;
  CComPtr<IUnknown> resource;
  ASSERT_EQ(iterator->Current(&uri, &resource), S_OK);
  EXPECT_EQ(Utf8FromWide(uri), fontName);
  SysFreeString(uri);
  iterator->Next();
  EXPECT_TRUE(iterator->IsDone());

  // The font reads as a plain font; it says it is stored obfuscated.
  CComPtr<IPartFont> font = As<IPartFont>(resource);
  ASSERT_TRUE(font);
  BSTR contentType = nullptr;
  EXpsFontOptions options = Font_Normal;
  ASSERT_EQ(font->GetFontProperties(&contentType, &options), S_OK);
  EXPECT_EQ(Utf8FromWide(contentType), "application/vnd.ms-package.obfuscated-opentype");
  SysFreeString(contentType);
  EXPECT_EQ(options, Font_Obfuscate);
  EXPECT_TRUE(ContentOf(font) == TestFontBytes());

  // By name, relative to the page or absolute, in any case.
  for (const std::u16string& name : {std::u16string(u"../../../Resources/") + u"0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf",
                                     std::u16string(u"/resources/0b7f6e52-3c1d-4a9e-8f21-6d5c4b3a2918.ODTTF")}) {
    // The relative name climbs from /Documents/1/Pages/ to the root, and the absolute one differs
    // from the stored name only in letter case; both must find the font.
    CComPtr<IUnknown> found;
    EXPECT_EQ(page->GetPagePart(name.c_str(), &found), S_OK);
    EXPECT_TRUE(As<IPartFont>(found));
  }
  CComPtr<IUnknown> missing;
  // A name that matches no resource of the page is not found.
  EXPECT_EQ(page->GetPagePart(u"../Other.png", &missing), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(page->DeleteResource(u"/Resources/0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf"), S_OK);
  // A second delete of the same resource answers not found, and a new iterator afterwards is
  // empty.
  EXPECT_EQ(page->DeleteResource(u"/Resources/0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf"),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  iterator.Release();
  ASSERT_EQ(page->GetXpsPartIterator(&iterator), S_OK);
  EXPECT_TRUE(iterator->IsDone());

  // A page sent without the resource: its relationship is gone, and so is the
  // font, which nothing else requires.
  ASSERT_EQ(consumer_->SendFixedPage(page), S_OK);
  const std::map<std::string, std::string> out = Finish();
  EXPECT_TRUE(out.count("Documents/1/Pages/1.fpage"));
  EXPECT_FALSE(out.count("Documents/1/Pages/_rels/1.fpage.rels"));
  // fontName without its leading slash is the font's item name in out.xps.
  EXPECT_FALSE(out.count(fontName.substr(1)));
}

// One seek made after five bytes have been read from the 20-byte text, followed by one read of ten
// bytes.
struct SeekCase {
  const char* name;
  LONGLONG offset;
  DWORD origin;
  HRESULT seek;
  ULONG expectRead;  // bytes a read of 10 then gives
  char firstByte;    // the first of them
  BOOL endOfFile;
};

class ReadStreamSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(ReadStreamSeek, MovesThePositionAndReadsFromThere) {
  const SeekCase& c = GetParam();
  const std::string text = "0123456789abcdefghij";  // 20 bytes
  auto bytes = std::make_shared<const std::vector<BYTE>>(text.begin(), text.end());
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const std::string out = dir.Path("out");
  auto job = std::make_shared<CJobContext>(std::make_unique<CXpsPackage>(dir.Path("in.xps")),
                                           std::make_unique<COutputFile>(open(out.c_str(), O_WRONLY | O_CREAT, 0644), out));
  CComPtr<IPrintReadStream> stream;
  stream.Attach(new CHostReadStream(job, std::make_unique<CMemorySource>(bytes)));
  char skip[5];
  ULONG read = 0;
  // A null end flag is accepted here; the stream now stands at 5, the base for the Backwards and
  // Forwards cases and for the failing ones.
  ASSERT_EQ(stream->ReadBytes(skip, 5, &read, nullptr), S_OK);  // position 5
  ULONGLONG position = 99;
  EXPECT_EQ(stream->Seek(c.offset, c.origin, &position), c.seek);
  char buffer[10] = {};
  BOOL end = FALSE;
  ASSERT_EQ(stream->ReadBytes(buffer, 10, &read, &end), S_OK);
  EXPECT_EQ(read, c.expectRead);
  if (read > 0) {
    EXPECT_EQ(buffer[0], c.firstByte);
  }
  EXPECT_EQ(end, c.endOfFile);
}

// FromStart goes to 2 and reads 10 bytes from '2'; Backwards goes from 5 to 1; Forwards goes to
// 12, leaving 8 bytes from 'c' and reaching the end; FromEnd goes to 17, leaving 3 bytes from 'h';
// a seek to 30 succeeds but reads nothing; a target of 5 - 6 = -1, or origin 3, fails and leaves
// the position at 5.
INSTANTIATE_TEST_SUITE_P(
    Seeks, ReadStreamSeek,
    ::testing::Values(SeekCase{"FromStart", 2, 0, S_OK, 10, '2', FALSE},
                      SeekCase{"Backwards", -4, 1, S_OK, 10, '1', FALSE},
                      SeekCase{"Forwards", 7, 1, S_OK, 8, 'c', TRUE}, SeekCase{"FromEnd", -3, 2, S_OK, 3, 'h', TRUE},
                      SeekCase{"PastTheEnd", 30, 0, S_OK, 0, 0, TRUE},
                      SeekCase{"BeforeTheStart", -6, 1, E_INVALIDARG, 10, '5', FALSE},
                      SeekCase{"UnknownOrigin", 0, 3, E_INVALIDARG, 10, '5', FALSE}),
    CaseName());

// Cancel takes effect on the next request: both later calls to GetXpsPart answer cancelled and
// leave part null.
TEST_F(PipelineObjects, CancelledJobAnswersPrintCancelled) {
  Open({});
  Next();
  job_->Cancel();
  CComPtr<IUnknown> part;
  EXPECT_EQ(provider_->GetXpsPart(&part), HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED));
  EXPECT_EQ(provider_->GetXpsPart(&part), HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED));
  EXPECT_FALSE(part);
}

// Breaking the relationships of page 2 still lets Page(1) succeed. The next request reaches page 2
// and fails, and the same failure repeats. The job records an invalid-input fault whose message
// begins with the broken part's name and a colon.
TEST_F(PipelineObjects, ProviderKeepsFailingAfterAnUnreadablePart) {
  Open({}, [](std::vector<ZipEntry>& entries) {
    for (ZipEntry& entry : entries) {
      if (entry.name == "Documents/1/Pages/_rels/2.fpage.rels") entry.content = "<Relationships>";
    }
  });
  Page(1);
  CComPtr<IUnknown> part;
  const HRESULT failure = provider_->GetXpsPart(&part);
  EXPECT_TRUE(FAILED(failure));
  EXPECT_EQ(provider_->GetXpsPart(&part), failure);
  const JobEvents events = job_->Events();
  ASSERT_TRUE(events.fault);
  EXPECT_EQ(events.fault->Kind(), HostErrorKind::kInvalidInput);
  // rfind from position 0 checks that the message starts with the part name.
  EXPECT_EQ(std::string(events.fault->what()).rfind("/Documents/1/Pages/_rels/2.fpage.rels:", 0), 0u);
}

// uri is the requested name, iid the kind of part, and expected the HRESULT that GetNewEmptyPart
// must return.
struct NewPartCase {
  const char* name;
  const char16_t* uri;
  const IID* iid;
  HRESULT expected;
};

class NewPart : public PipelineObjects, public ::testing::WithParamInterface<NewPartCase> {};

// On success both the part and its write stream must be returned, and on failure both must stay
// null.
TEST_P(NewPart, IsMadeOnlyUnderAFreeValidName) {
  Open({});
  CComPtr<IUnknown> part;
  CComPtr<IPrintWriteStream> stream;
  EXPECT_EQ(consumer_->GetNewEmptyPart(GetParam().uri, *GetParam().iid, reinterpret_cast<void**>(&part), &stream),
            GetParam().expected);
  EXPECT_EQ(part != nullptr, SUCCEEDED(GetParam().expected));
  EXPECT_EQ(stream != nullptr, SUCCEEDED(GetParam().expected));
}

// Names without a leading slash resolve from the root, and a name already used by the input
// clashes regardless of case. Names that leave the root, relationship parts, the content types
// item and piece names are refused as invalid, and a fixed page cannot be made as a new part.
INSTANTIATE_TEST_SUITE_P(
    Names, NewPart,
    ::testing::Values(NewPartCase{"Font", u"/A.odttf", &IID_IPartFont, S_OK},
                      NewPartCase{"RelativeToTheRoot", u"QX_RD_1.xml", &IID_IPartResourceDictionary, S_OK},
                      NewPartCase{"Image", u"/Images/a.png", &IID_IPartImage, S_OK},
                      NewPartCase{"Ticket", u"/Metadata/New_PT.xml", &IID_IPartPrintTicket, S_OK},
                      NewPartCase{"TakenByTheInput", u"/documents/1/pages/1.FPAGE", &IID_IPartResourceDictionary,
                                  HRESULT_FROM_WIN32(183)},
                      NewPartCase{"EscapingTheRoot", u"../x.xml", &IID_IPartResourceDictionary, E_INVALIDARG},
                      NewPartCase{"RelationshipsPart", u"/_rels/x.xml.rels", &IID_IPartResourceDictionary,
                                  E_INVALIDARG},
                      NewPartCase{"ContentTypes", u"/[content_types].XML", &IID_IPartResourceDictionary, E_INVALIDARG},
                      NewPartCase{"Piece", u"/Fonts/a.odttf/[0].last.piece", &IID_IPartFont, E_INVALIDARG},
                      NewPartCase{"KindNotOffered", u"/x.fpage", &IID_IFixedPage, E_NOINTERFACE}),
    CaseName());

TEST_F(PipelineObjects, NewFontIsObfuscatedOnlyUnderAGuidName) {
  Open({});
  for (const auto& [uri, expected] : {std::pair{u"/Fonts/Plain.odttf", E_INVALIDARG},
                                      std::pair{u"/11112222-3333-4444-5555-666677778888.odttf", S_OK}}) {
    CComPtr<IPartFont> font;
    CComPtr<IPrintWriteStream> stream;
    ASSERT_EQ(consumer_->GetNewEmptyPart(uri, IID_IPartFont, reinterpret_cast<void**>(&font), &stream), S_OK);
    EXPECT_EQ(font->SetFontOptions(Font_Obfuscate), expected);
  }
}

TEST_F(PipelineObjects, ConsumerRefusesWhatCannotBeWritten) {
  Open({});
  CComPtr<IFixedPage> page = Page(1);

  // Not a part of this job.
  CComPtr<IUnknown> stranger;
  // A property bag made outside the job is not one of its parts, so neither the consumer nor the
  // page accepts it.
  stranger.Attach(static_cast<IPrintPipelinePropertyBag*>(new CHostPropertyBag()));
  EXPECT_EQ(consumer_->SendXpsUnknown(stranger), E_INVALIDARG);
  EXPECT_EQ(page->SetPagePart(stranger), E_INVALIDARG);

  // A new part whose content is still being written.
  CComPtr<IPartResourceDictionary> dictionary;
  CComPtr<IPrintWriteStream> dictionaryStream;
  ASSERT_EQ(consumer_->GetNewEmptyPart(u"/D.xml", IID_IPartResourceDictionary,
                                       reinterpret_cast<void**>(&dictionary), &dictionaryStream),
            S_OK);
  // Attaching a part whose write stream is still open succeeds; the refusal comes when the page is
  // sent, and the reason is kept in lastUsageError.
  ASSERT_EQ(page->SetPagePart(dictionary), S_OK);
  EXPECT_EQ(consumer_->SendFixedPage(page), E_UNEXPECTED);
  EXPECT_NE(job_->Events().lastUsageError.find("/D.xml: sent while its write stream is still open"),
            std::string::npos)
      << job_->Events().lastUsageError;
}

// Once sent, the page refuses a write stream, a resource deletion and a compression change, and it
// cannot be sent again after CloseSender.
TEST_F(PipelineObjects, SentPageTakesNoMoreChanges) {
  Open({});
  CComPtr<IFixedPage> page = Page(1);
  ASSERT_EQ(consumer_->SendFixedPage(page), S_OK);
  CComPtr<IPrintWriteStream> stream;
  EXPECT_EQ(page->GetWriteStream(&stream), E_UNEXPECTED);
  EXPECT_EQ(page->DeleteResource(u"/Resources/0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918.odttf"), E_UNEXPECTED);
  EXPECT_EQ(page->SetPartCompression(Compression_NotCompressed), E_UNEXPECTED);
  EXPECT_EQ(consumer_->CloseSender(), S_OK);
  EXPECT_EQ(consumer_->SendFixedPage(page), E_UNEXPECTED);
}

// Closing a write stream without writing any bytes leaves the page's original markup in the
// output.
TEST_F(PipelineObjects, WriteStreamClosedEmptyKeepsThePageMarkup) {
  Open({});
  CComPtr<IFixedPage> page = Page(1);
  const std::string markup = ContentOf(page);
  CComPtr<IPrintWriteStream> stream;
  ASSERT_EQ(page->GetWriteStream(&stream), S_OK);
  stream->Close();
  ASSERT_EQ(consumer_->SendFixedPage(page), S_OK);
  EXPECT_EQ(Finish().at("Documents/1/Pages/1.fpage"), markup);
}

// The new compression can be read back at once, and the sent page is written stored with unchanged
// content.
TEST_F(PipelineObjects, ChangedCompressionIsApplied) {
  Open({});
  CComPtr<IFixedPage> page = Page(1);
  EXPECT_EQ(page->SetPartCompression(Compression_NotCompressed), S_OK);
  EXpsCompressionOptions compression = Compression_Normal;
  EXPECT_EQ(page->GetPartCompression(&compression), S_OK);
  EXPECT_EQ(compression, Compression_NotCompressed);
  const std::string markup = ContentOf(page);
  ASSERT_EQ(consumer_->SendFixedPage(page), S_OK);
  Finish();
  for (const ZipEntry& entry : ReadZip(dir_.Path("out.xps"))) {
    if (entry.name != "Documents/1/Pages/1.fpage") continue;
    EXPECT_TRUE(entry.stored);
    EXPECT_EQ(entry.content, markup);
  }
}

// The bag keeps its own copy: clearing the caller's VARIANT after AddProperty does not change what
// GetProperty returns.
TEST(PropertyBag, KeepsCopiesOfItsValues) {
  CComPtr<IPrintPipelinePropertyBag> bag;
  bag.Attach(new CHostPropertyBag());
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"Office");
  ASSERT_EQ(bag->AddProperty(u"PrinterName", &value), S_OK);
  VariantClear(&value);
  ASSERT_EQ(bag->GetProperty(u"PrinterName", &value), S_OK);
  EXPECT_EQ(Utf8FromWide(value.bstrVal), "Office");
  VariantClear(&value);
  // A missing name answers not found, DeleteProperty returns FALSE once the name is gone, and an
  // empty name is refused.
  EXPECT_EQ(bag->GetProperty(u"Missing", &value), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_TRUE(bag->DeleteProperty(u"PrinterName"));
  EXPECT_FALSE(bag->DeleteProperty(u"PrinterName"));
  EXPECT_EQ(bag->AddProperty(u"", &value), E_INVALIDARG);
}

// CHostPrinter serves job 7: another id is rejected with ERROR_INVALID_PARAMETER, a pause fails
// without deleting the job, and only JOB_CONTROL_DELETE sets jobDeleted.
TEST_F(PipelineObjects, PrinterAndManagerControlRecordWhatDecidesTheOutcome) {
  Open({});
  CHostPrinter printer(job_, 7);
  DWORD error = 0;
  EXPECT_FALSE(printer.ControlJob(8, JOB_CONTROL_DELETE, nullptr, &error));
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(printer.ControlJob(7, JOB_CONTROL_PAUSE, nullptr, &error));
  EXPECT_FALSE(job_->Events().jobDeleted);
  EXPECT_TRUE(printer.ControlJob(7, JOB_CONTROL_DELETE, nullptr, &error));
  EXPECT_TRUE(job_->Events().jobDeleted);

  // Only the first shutdown reason is kept; a second FilterFinished is refused but still counted,
  // which gives two calls.
  CComPtr<IPrintPipelineManagerControl> control;
  control.Attach(new CHostManagerControl(job_));
  EXPECT_EQ(control->RequestShutdown(E_ACCESSDENIED, nullptr), S_OK);
  EXPECT_EQ(control->RequestShutdown(E_FAIL, nullptr), S_OK);
  EXPECT_EQ(control->FilterFinished(), S_OK);
  EXPECT_EQ(control->FilterFinished(), E_UNEXPECTED);
  const JobEvents events = job_->Events();
  EXPECT_EQ(events.shutdownReason, E_ACCESSDENIED);
  EXPECT_EQ(events.filterFinishedCalls, 2u);
}

}  // namespace

namespace {

// The package thumbnail: read from the package relationships, replaced by
// a new part, written with the package root.
TEST_F(PipelineObjects, PackageThumbnailCanBeReadAndReplaced) {
  // The edit adds a thumbnail relationship to the package relationships, a png content type
  // default and the old thumbnail part, so that the document reports a thumbnail.
  Open({}, [](std::vector<ZipEntry>& entries) {
    for (ZipEntry& entry : entries) {
      if (entry.name == "_rels/.rels") {
        entry.content.insert(entry.content.find("</Relationships>"),
                             "<Relationship Id=\"thumb\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                             "relationships/metadata/thumbnail\" Target=\"/Metadata/thumbnail.png\"/>\n");
      }
      if (entry.name == "[Content_Types].xml") {
        entry.content.insert(entry.content.find("</Types>"), "<Default Extension=\"png\" ContentType=\"image/png\"/>\n");
      }
    }
    entries.push_back({"Metadata/thumbnail.png", "old thumbnail"});
  });
  CComPtr<IXpsDocument> document = As<IXpsDocument>(Next());
  ASSERT_TRUE(document);
  CComPtr<IPartThumbnail> thumbnail;
  ASSERT_EQ(document->GetThumbnail(&thumbnail), S_OK);
  EXPECT_EQ(UriOf(thumbnail), "/Metadata/thumbnail.png");
  BSTR contentType = nullptr;
  ASSERT_EQ(thumbnail->GetThumbnailProperties(&contentType), S_OK);
  EXPECT_EQ(Utf8FromWide(contentType), "image/png");
  SysFreeString(contentType);

  CComPtr<IPartThumbnail> replacement;
  CComPtr<IPrintWriteStream> stream;
  // The replacement's 13 bytes are written and its stream is closed before the document is sent.
  ASSERT_EQ(consumer_->GetNewEmptyPart(u"/Metadata/new.png", IID_IPartThumbnail,
                                       reinterpret_cast<void**>(&replacement), &stream),
            S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->WriteBytes("new thumbnail", 13, &written), S_OK);
  stream->Close();
  ASSERT_EQ(document->SetThumbnail(replacement), S_OK);
  ASSERT_EQ(consumer_->SendXpsDocument(document), S_OK);
  EXPECT_EQ(document->SetThumbnail(thumbnail), E_UNEXPECTED);  // the package root was sent

  // The old thumbnail is dropped, and the kept relationship Id now targets the new part.
  const std::map<std::string, std::string> out = Finish();
  EXPECT_EQ(out.at("Metadata/new.png"), "new thumbnail");
  EXPECT_FALSE(out.count("Metadata/thumbnail.png"));
  const std::string& relationships = out.at("_rels/.rels");
  EXPECT_NE(relationships.find("Id=\"thumb\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                               "metadata/thumbnail\" Target=\"/Metadata/new.png\""),
            std::string::npos)
      << relationships;
  // The sequence was never sent: the fixed representation goes with it.
  EXPECT_EQ(relationships.find("fixedrepresentation"), std::string::npos) << relationships;
}

}  // namespace
