// Whole jobs through the test filter: a pass-through reproduces the input
// part for part; new parts, obfuscation and required resources reach the
// output; every way a job can end leaves either a complete output or none.

#include "host/pipeline/print_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/package/zip_writer.h"
#include "platform/spooler/spooler.h"
#include "tests/host/pipeline/job_runner.h"
#include "tests/host/support/rendering.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

// One package variant for the pass-through suite: the XPS shape plus three flags that change how
// its entries are laid out or written. With all flags off, it is the plain package that WriteZip
// writes.
struct PassThroughCase {
  const char* name;
  XpsShape shape;
  bool pieces = false;  // page 1 of document 1 split into interleaved pieces
  bool stored = false;  // every part stored uncompressed
  bool zip64 = false;   // Zip64 records for every size, offset and the count
};

// Writes entries with the Zip64 records wherever they can be (libzip, which
// makes the other packages, writes them only when they are needed).
void WriteZip64(const std::string& path, const std::vector<ZipEntry>& entries) {
  // Created or truncated with mode 0644, so the writer starts from an empty file.
  COutputFile file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), path);
  CZipWriter writer(file, {1, 1});
  for (const ZipEntry& entry : entries) {
    CMemorySource source(std::make_shared<const std::vector<BYTE>>(entry.content.begin(), entry.content.end()));
    // Each entry keeps its own choice: stored entries go in uncompressed, all others with normal
    // compression.
    writer.AddItem(entry.name, source, entry.stored ? ZipCompression::kStored : ZipCompression::kNormal, 0);
  }
  writer.Finish();
}

XpsShape Shape(int documents, int pages, bool tickets, bool openXps, bool obfuscated = true) {
  XpsShape shape;
  shape.documents = documents;
  shape.pagesPerDocument = pages;
  shape.sequenceTicket = shape.documentTickets = shape.pageTickets = tickets;
  shape.coreProperties = tickets;
  shape.openXps = openXps;
  shape.obfuscatedFont = obfuscated;
  return shape;
}

std::vector<ZipEntry> EntriesFor(const PassThroughCase& c) {
  std::vector<ZipEntry> entries = MakeXpsEntries(c.shape);
  // The stored flag applies to every entry, so the whole package is uncompressed or none of it is.
  for (ZipEntry& entry : entries) entry.stored = c.stored;
  // The page markup is cut at byte 100: the first 100 bytes become piece [0] and the rest becomes
  // the piece marked last. Both go to the end of the list, after the parts that followed the page.
  if (c.pieces) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->name != "Documents/1/Pages/1.fpage") continue;
      const std::string markup = it->content;
      entries.erase(it);
      entries.push_back({"Documents/1/Pages/1.fpage/[0].piece", markup.substr(0, 100)});
      entries.push_back({"Documents/1/Pages/1.fpage/[1].last.piece", markup.substr(100)});
      // erase invalidates the iterator, so the loop must stop here rather than advance.
      break;
    }
  }
  return entries;
}

class PassThrough : public ::testing::TestWithParam<PassThroughCase> {};

TEST_P(PassThrough, ReproducesThePackagePartForPart) {
  CTempDir dir;
  // Zip64 records come from the project's own writer; every other case goes through WriteZip.
  if (GetParam().zip64) {
    WriteZip64(dir.Path("in.xps"), EntriesFor(GetParam()));
  } else {
    WriteZip(dir.Path("in.xps"), EntriesFor(GetParam()));
  }
  // Kept to show that the job reads its input without changing it.
  const std::string before = ReadFile(dir.Path("in.xps"));
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path("out.xps"), {});
  ASSERT_EQ(run.result.outcome, JobOutcome::kSucceeded) << run.result.message;
  // Items are compared part for part, and then mutool draws the pages, so a package whose parts
  // match but that a consumer reads differently still fails.
  ExpectSameItems(dir.Path("in.xps"), dir.Path("out.xps"));
  EXPECT_TRUE(RenderPages(dir.Path("out.xps")) == RenderPages(dir.Path("in.xps"))) << "the pages draw differently";
  EXPECT_TRUE(ReadFile(dir.Path("in.xps")) == before);
  // Only the input and the output remain, so the job leaves no temporary files beside its output.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.xps", "out.xps"}));
}

// Fields after the shape are positional (pieces, stored, zip64), so StoredParts passes false then
// true, and Zip64 passes false, false, true.
INSTANTIATE_TEST_SUITE_P(
    Packages, PassThrough,
    ::testing::Values(PassThroughCase{"OneDocument", Shape(1, 2, false, false)},
                      PassThroughCase{"TicketsAtEveryLevelAndMetadata", Shape(2, 3, true, false)},
                      PassThroughCase{"OpenXps", Shape(1, 2, true, true)},
                      PassThroughCase{"PlainFont", Shape(1, 1, false, false, false)},
                      PassThroughCase{"InterleavedPieces", Shape(1, 2, false, false), true},
                      PassThroughCase{"StoredParts", Shape(1, 2, true, false), false, true},
                      PassThroughCase{"Zip64", Shape(1, 2, true, false), false, false, true}),
    CaseName());

TEST(PrintJob, PassesAPageThatIsNotWellFormedThroughUntouched) {
  // Nothing in a pass-through parses a page: its bytes go out as they came.
  CTempDir dir;
  std::vector<ZipEntry> entries = MakeXpsEntries({});
  for (ZipEntry& entry : entries) {
    // Only this page is replaced; the match is by exact item name.
    if (entry.name == "Documents/1/Pages/2.fpage") entry.content = "<FixedPage><Unclosed></FixedPage";
  }
  WriteZip(dir.Path("in.xps"), entries);
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path("out.xps"), {});
  ASSERT_EQ(run.result.outcome, JobOutcome::kSucceeded) << run.result.message;
  // Success alone is not enough: the broken bytes must come out unchanged.
  ExpectSameItems(dir.Path("in.xps"), dir.Path("out.xps"));
}

// What a rewritten page refers to, as the output lists it.
struct RewrittenOutput {
  // Every output item, keyed by its name without a leading slash.
  std::map<std::string, std::string> items;
  std::string pageRelationships;
  std::string contentTypes;
};

// The script applies action to the second page the filter sees, which is
// Documents/1/Pages/2.fpage. EXPECT_EQ is used because gtest's ASSERT macros can only be used in
// functions returning void; the items are read even after a failure.
RewrittenOutput RunWatermark(const CTempDir& dir, TestFilterAction action, const std::string& output) {
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path(output), {action, 2, {}});
  EXPECT_EQ(run.result.outcome, JobOutcome::kSucceeded) << run.result.message;
  RewrittenOutput result;
  result.items = ItemsOf(dir.Path(output));
  // operator[] inserts an empty string when the item is missing, so the later find calls fail
  // rather than throw.
  result.pageRelationships = result.items["Documents/1/Pages/_rels/2.fpage.rels"];
  result.contentTypes = result.items["[Content_Types].xml"];
  return result;
}

TEST(PrintJob, WritesNewPartsAndAttachesThemToThePage) {
  CTempDir dir;
  XpsShape shape;
  // Three pages, so the rewritten second page has an untouched page on either side.
  shape.pagesPerDocument = 3;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const std::map<std::string, std::string> input = ItemsOf(dir.Path("in.xps"));
  const RewrittenOutput out = RunWatermark(dir, TestFilterAction::kWatermark, "out.xps");

  // The font is obfuscated with the key of its name; the dictionary is as written.
  const std::string fontItem = "6A1E0D2C-9B8F-4E7D-A3C5-1F2E3D4C5B6A.odttf";
  // The font item sits at the package root and is named after its key.
  ASSERT_TRUE(out.items.count(fontItem));
  EXPECT_TRUE(out.items.at(fontItem) == ObfuscateFont(TestFontBytes(), "6A1E0D2C-9B8F-4E7D-A3C5-1F2E3D4C5B6A"));
  ASSERT_TRUE(out.items.count("QXTest_RD_1.xml"));
  // The brush key is how the page's new Glyphs find their fill.
  EXPECT_NE(out.items.at("QXTest_RD_1.xml").find("TestBrush"), std::string::npos);

  // The page is rewritten and requires both, besides what it required before.
  EXPECT_NE(out.items.at("Documents/1/Pages/2.fpage").find("UnicodeString=\"MARK\""), std::string::npos);
  // The last target was among the page's relationships before the rewrite; the first two are the
  // new parts the filter attached to the page.
  for (const char* target : {"Target=\"/6A1E0D2C-9B8F-4E7D-A3C5-1F2E3D4C5B6A.odttf\"", "Target=\"/QXTest_RD_1.xml\"",
                             "Target=\"../../../Resources/"}) {
    EXPECT_NE(out.pageRelationships.find(target), std::string::npos) << target << " in " << out.pageRelationships;
  }
  EXPECT_NE(out.contentTypes.find("PartName=\"/QXTest_RD_1.xml\" "
                                  "ContentType=\"application/vnd.ms-package.xps-resourcedictionary+xml\""),
            std::string::npos)
      << out.contentTypes;

  // Everything else is the input's, byte for byte.
  for (const auto& [name, content] : input) {
    // These three are the only input items the rewrite changes.
    if (name == "Documents/1/Pages/2.fpage" || name == "Documents/1/Pages/_rels/2.fpage.rels" ||
        name == "[Content_Types].xml") {
      continue;
    }
    EXPECT_TRUE(out.items.count(name) && out.items.at(name) == content) << name;
  }
  // Two new items, the font and the dictionary. The page's relationships part already existed, so
  // it adds none.
  EXPECT_EQ(out.items.size(), input.size() + 2);
}

TEST(PrintJob, ObfuscatedNewFontDrawsLikeThePlainOne) {
  // mutool reads the obfuscated font only if the key is applied as the
  // format says: then the two outputs draw the same pages.
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const RewrittenOutput obfuscated = RunWatermark(dir, TestFilterAction::kWatermark, "obfuscated.xps");
  const RewrittenOutput plain = RunWatermark(dir, TestFilterAction::kWatermarkPlain, "plain.xps");
  ASSERT_TRUE(plain.items.count("Fonts/WatermarkPlain.ttf"));
  EXPECT_TRUE(plain.items.at("Fonts/WatermarkPlain.ttf") == TestFontBytes());
  const std::vector<std::string> input = RenderPages(dir.Path("in.xps"));
  const std::vector<std::string> drawn = RenderPages(dir.Path("obfuscated.xps"));
  // The default shape has two pages; the second is the one rewritten.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(drawn == RenderPages(dir.Path("plain.xps"))) << "the obfuscated font draws differently";
  EXPECT_TRUE(drawn[0] == input[0]) << "an untouched page draws differently";
  // Page 2 must differ, so the comparison above is not between two unmarked pages.
  EXPECT_TRUE(drawn[1] != input[1]) << "the rewritten page draws as before";
}

// A filter script that ends a job early, the outcome it must give, and a piece of text its message
// must contain.
struct EndingCase {
  const char* name;
  TestFilterScript script;
  JobOutcome outcome;
  const char* message;
};

class JobEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(JobEnding, LeavesNoOutput) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const std::string before = ReadFile(dir.Path("in.xps"));
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path("out.xps"), GetParam().script);
  EXPECT_EQ(run.result.outcome, GetParam().outcome);
  EXPECT_NE(run.result.message.find(GetParam().message), std::string::npos) << run.result.message;
  // However the job ends, only the input is left in the directory, and the input is unchanged.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
  EXPECT_TRUE(ReadFile(dir.Path("in.xps")) == before);
}

// kFail on page 2 returns E_FAIL, whose code 0x80004005 the message quotes. kDeleteJob acts on the
// first page, and kNoClose stops at page 2 without closing the sender.
INSTANTIATE_TEST_SUITE_P(
    Filters, JobEnding,
    ::testing::Values(
        EndingCase{"ShutdownRequested", {TestFilterAction::kFail, 2, {}}, JobOutcome::kFailed,
                   "the filter stopped the job (0x80004005)"},
        EndingCase{"JobDeleted", {TestFilterAction::kDeleteJob, 1, {}}, JobOutcome::kDeleted, "deleted the job"},
        EndingCase{"OutputNotClosed", {TestFilterAction::kNoClose, 2, {}}, JobOutcome::kFailed,
                   "without closing its output"}),
    CaseName());

TEST(PrintJob, CancelFromAnotherThreadStopsTheJob) {
  CTempDir dir;
  XpsShape shape;
  shape.pagesPerDocument = 4;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  PrintJobSettings settings;
  settings.inputPath = dir.Path("in.xps");
  settings.outputPath = dir.Path("out.xps");
  settings.userTicket = std::make_shared<const std::vector<BYTE>>(std::vector<BYTE>{'<', 'x', '/', '>'});
  // The job is driven by hand here rather than through RunTestJob, so that Cancel can be called
  // while it runs.
  CPrintJob job(settings);

  // The filter waits at page 2 until the job is cancelled from here.
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false, cancelled = false;
  CComPtr<CTestFilter> filter;
  // The hook runs on the job's side at page 2. It tells the test it is waiting, then blocks until
  // cancelled is set, which holds the job between pages 1 and 2.
  filter.Attach(new CTestFilter({TestFilterAction::kHook, 2, [&](CTestFilter&) {
                                   std::unique_lock<std::mutex> lock(mutex);
                                   waiting = true;
                                   changed.notify_all();
                                   // The predicate covers spurious wakeups and a notify that came
                                   // before the wait began.
                                   changed.wait(lock, [&] { return cancelled; });
                                 }}));
  ASSERT_EQ(job.Start(filter), S_OK);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns only once the filter is inside the hook, so the page count below is stable.
    changed.wait(lock, [&] { return waiting; });
  }
  EXPECT_EQ(job.PagesDone(), 1u);
  // Cancel comes before the hook is released, so the provider's next part request meets a
  // cancelled job.
  job.Cancel();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // cancelled is written under the mutex so that the waiting hook cannot miss it between its
    // check and its sleep.
    cancelled = true;
  }
  changed.notify_all();
  const JobResult result = job.Finish();
  EXPECT_EQ(result.outcome, JobOutcome::kCancelled);
  EXPECT_TRUE(filter->ShutdownReceived());
  // The provider answered the cancellation, and the filter passed it on.
  EXPECT_EQ(result.events.shutdownReason, HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED));
  // The filter reaches its FilterFinished report from several places, yet the job counts exactly
  // one.
  EXPECT_EQ(result.events.filterFinishedCalls, 1u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// damage edits the generated entries before they are written; message is a fragment the job's
// message must contain.
struct InvalidCase {
  const char* name;
  std::function<void(std::vector<ZipEntry>&)> damage;
  const char* message;
};

class InvalidDuringJob : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidDuringJob, EndsAsInvalidInputWithoutOutput) {
  CTempDir dir;
  XpsShape shape;
  // Three pages, so there is a third page to damage after two intact ones.
  shape.pagesPerDocument = 3;
  std::vector<ZipEntry> entries = MakeXpsEntries(shape);
  GetParam().damage(entries);
  WriteZip(dir.Path("in.xps"), entries);
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path("out.xps"), {});
  EXPECT_EQ(run.result.outcome, JobOutcome::kInvalidInput);
  EXPECT_NE(run.result.message.find(GetParam().message), std::string::npos) << run.result.message;
  // The input is found invalid during the job, yet no partial output is left.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// In each entry with this name, replaces the first occurrence of from with to.
void Edit(std::vector<ZipEntry>& entries, const std::string& name, const std::string& from, const std::string& to) {
  for (ZipEntry& entry : entries) {
    if (entry.name == name) entry.content.replace(entry.content.find(from), from.size(), to);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, InvalidDuringJob,
    ::testing::Values(
        InvalidCase{"PageRelationshipToMissingPart",
                    [](std::vector<ZipEntry>& e) {
                      // Turns the relationship's target under Resources into one under Gone, a
                      // part the package does not have.
                      Edit(e, "Documents/1/Pages/_rels/3.fpage.rels", "Resources", "Gone");
                    },
                    "/Documents/1/Pages/_rels/3.fpage.rels: relationship rel1 targets /Gone/"},
        InvalidCase{"PageMissing",
                    [](std::vector<ZipEntry>& e) { Edit(e, "Documents/1/FixedDocument.fdoc", "3.fpage", "9.fpage"); },
                    "Source /Documents/1/Pages/9.fpage is not in the package"},
        InvalidCase{"ResourceRelationshipsBroken",
                    [](std::vector<ZipEntry>& e) {
                      // A relationships part for the font resource that is not well-formed XML.
                      e.push_back({std::string("Resources/_rels/") + kTestFontGuid + ".odttf.rels", "<Relationships"});
                    },
                    ".odttf.rels:"}),
    CaseName());

TEST(PrintJob, JobTicketReplacesTheSequenceTicket) {
  CTempDir dir;
  XpsShape shape;
  // Only the sequence ticket is asked for, so there is one ticket for the job ticket to replace.
  shape.sequenceTicket = true;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const std::string jobTicket = MakeTicket("from the command line");
  // The last argument adjusts the job's settings; here it supplies a job ticket.
  const TestJobRun run = RunTestJob(dir.Path("in.xps"), dir.Path("out.xps"), {}, [&](PrintJobSettings& settings) {
    settings.jobTicket = std::make_shared<const std::vector<BYTE>>(jobTicket.begin(), jobTicket.end());
  });
  ASSERT_EQ(run.result.outcome, JobOutcome::kSucceeded) << run.result.message;
  const std::map<std::string, std::string> out = ItemsOf(dir.Path("out.xps"));
  ASSERT_TRUE(out.count("Metadata/Job_PT.xml"));
  // The job ticket is written unchanged as Metadata/Job_PT.xml.
  EXPECT_EQ(out.at("Metadata/Job_PT.xml"), jobTicket);
  EXPECT_FALSE(out.count("Metadata/Sequence_PT.xml"));  // nothing refers to it any more
  const std::string& relationships = out.at("_rels/FixedDocumentSequence.fdseq.rels");
  // The new ticket takes the relationship Id rel1.
  EXPECT_NE(relationships.find("Id=\"rel1\""), std::string::npos) << relationships;
  EXPECT_NE(relationships.find("Target=\"/Metadata/Job_PT.xml\""), std::string::npos) << relationships;
  EXPECT_NE(out.at("[Content_Types].xml").find("PartName=\"/Metadata/Job_PT.xml\" "
                                               "ContentType=\"application/vnd.ms-printing.printticket+xml\""),
            std::string::npos);
}

}  // namespace

namespace {

std::string Narrow(const VARIANT& value) {
  std::string text;
  // Each UTF-16 unit is cast to char, so only ASCII text comes through intact; a null bstrVal
  // gives an empty string.
  for (const char16_t* c = value.bstrVal; c && *c; ++c) text += static_cast<char>(*c);
  return text;
}

TEST(PrintJob, TheFilterFindsTheJobsProperties) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  std::string ticket, printer;
  VARTYPE token = VT_EMPTY, handle = VT_EMPTY, jobId = VT_EMPTY;
  ULONG jobIdValue = 0;
  bool deleted = false;
  const TestJobRun run = RunTestJob(
      dir.Path("in.xps"), dir.Path("out.xps"),
      {TestFilterAction::kHook, 1,
       [&](CTestFilter& filter) {
         // Runs at page 1, inside the filter, where the job's property bag can be reached.
         IPrintPipelinePropertyBag* bag = filter.PropertyBag();
         VARIANT value;
         VariantInit(&value);
         // The per-user ticket, from a fresh stream each time.
         for (int round = 0; round < 2; ++round) {
           ASSERT_EQ(bag->GetProperty(u"PerUserPrintTicket", &value), S_OK);
           CComPtr<IPrintReadStreamFactory> factory;
           ASSERT_EQ(value.punkVal->QueryInterface(IID_IPrintReadStreamFactory, reinterpret_cast<void**>(&factory)),
                     S_OK);
           // The factory holds its own reference from QueryInterface, so the variant can be
           // cleared before the stream is read.
           VariantClear(&value);
           CComPtr<IPrintReadStream> stream;
           ASSERT_EQ(factory->GetStream(&stream), S_OK);
           char buffer[4096];
           ULONG read = 0;
           // A single read of up to 4096 bytes is expected to take the whole ticket.
           ASSERT_EQ(stream->ReadBytes(buffer, sizeof(buffer), &read, nullptr), S_OK);
           ticket.assign(buffer, read);
         }
         ASSERT_EQ(bag->GetProperty(u"PrinterName", &value), S_OK);
         printer = Narrow(value);
         VariantClear(&value);
         // These three results are not checked; the expectations below check the variant types
         // instead.
         bag->GetProperty(u"UserSecurityToken", &value);
         token = value.vt;
         bag->GetProperty(u"JobId", &value);
         jobId = value.vt;
         jobIdValue = value.ulVal;
         bag->GetProperty(u"PrinterHandle", &value);
         handle = value.vt;
         // The handle is a printer the spooler's job control reaches.
         deleted = SetJobW(value.byref, jobIdValue + 1, 0, nullptr, JOB_CONTROL_DELETE) != FALSE;
       }},
      [&](PrintJobSettings& settings) {
        // Values the filter must find in the property bag.
        settings.printerName = "Office";
        settings.jobId = 42;
      });
  ASSERT_EQ(run.result.outcome, JobOutcome::kSucceeded) << run.result.message;
  EXPECT_EQ(ticket, MakeTicket("user"));
  EXPECT_EQ(printer, "Office");
  EXPECT_EQ(token, VT_INT_PTR);
  EXPECT_EQ(handle, VT_INT_PTR);
  EXPECT_EQ(jobId, VT_UI4);
  EXPECT_EQ(jobIdValue, 42u);
  EXPECT_FALSE(deleted);  // another job's identifier
}

}  // namespace
