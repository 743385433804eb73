// The xps-watermark command end to end: real packages in, real packages
// out, opened by MuPDF; packages of another producer (Ghostscript); every
// malformed input refused with its own exit status, no output and the
// input untouched; every way a job ends, through a scripted test module.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "tests/host/pipeline/job_runner.h"
#include "tests/host/support/rendering.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Prepends the command under test; environment adds variables for the child process.
ProcessResult RunCommand(std::vector<std::string> arguments, const Environment& environment = {}) {
  arguments.insert(arguments.begin(), XPSWM_COMMAND);
  return RunProcess(arguments, environment);
}

// The command run with the test module doing what script says.
ProcessResult RunScripted(const std::string& script, const std::string& input, const std::string& output) {
  // XPSWM_TEST_FILTER carries the script that tells the test module what to do and on which page,
  // as in "fail:2".
  return RunCommand({"--filter", XPSWM_TEST_MODULE, input, output}, {{"XPSWM_TEST_FILTER", script}});
}

// A failure is one line on standard error, and nothing on standard output.
void ExpectOneLineError(const ProcessResult& run, const std::string& expected) {
  EXPECT_EQ(run.out, "");
  // rfind from position 0 is a prefix test: the line must start with the command's name.
  EXPECT_EQ(run.err.rfind("xps-watermark: ", 0), 0u) << run.err;
  // Exactly one newline means one line, and also that it ends with a newline.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // A substring test, so paths and codes may surround the expected text.
  EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
}

// With no options, the default watermark module must pass every part through unchanged, including
// tickets and core properties, in a package of two documents.
TEST(Command, PassesAPackageThroughTheWatermarkModuleUnchanged) {
  CTempDir dir;
  XpsShape shape;
  shape.documents = 2;
  // Turns on every optional part the test package can hold, so none of them is dropped silently.
  shape.sequenceTicket = shape.documentTickets = shape.pageTickets = shape.coreProperties = true;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const ProcessResult run = RunCommand({dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress report when standard error is not a terminal
  // Compares part names and contents. Render equality below then confirms that the pages still
  // draw the same.
  ExpectSameItems(dir.Path("in.xps"), dir.Path("out.xps"));
  EXPECT_TRUE(RenderPages(dir.Path("out.xps")) == RenderPages(dir.Path("in.xps"))) << "the pages draw differently";
}

// The shipped sample must also pass through, part for part and page for page.
TEST(Command, PassesTheBundledSampleThrough) {
  CTempDir dir;
  const ProcessResult run = RunCommand({XPSWM_SAMPLE, dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ExpectSameItems(XPSWM_SAMPLE, dir.Path("out.xps"));
  const std::vector<std::string> pages = RenderPages(XPSWM_SAMPLE);
  // The sample is known to hold 2 pages, so an empty render cannot pass as equal.
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_TRUE(RenderPages(dir.Path("out.xps")) == pages) << "the pages draw differently";
}

// Runs the sample with its job ticket and checks that every page changed, with one new font part
// and one watermark resource dictionary.
TEST(Command, RunsTheMainJobOnTheSample) {
  // What scripts/run-sample runs: every page gets the watermark, drawn in a
  // new font part that the output holds obfuscated.
  CTempDir dir;
  const ProcessResult run = RunCommand({"--job-ticket", XPSWM_SAMPLE_TICKET, XPSWM_SAMPLE, dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> before = RenderPages(XPSWM_SAMPLE);
  const std::vector<std::string> after = RenderPages(dir.Path("out.xps"));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t page = 0; page < after.size(); ++page) {
    EXPECT_TRUE(after[page] != before[page]) << "page " << page + 1 << " has no watermark";
  }
  int newFonts = 0;
  int dictionaries = 0;
  for (const auto& [name, content] : ItemsOf(dir.Path("out.xps"))) {
    // A name of 42 characters is a 36-character GUID plus ".odttf"; the size check also keeps out
    // the input's own fonts in subfolders.
    if (name.size() == 42 && name.ends_with(".odttf")) ++newFonts;  // a GUID at the root
    // Only the watermark's resource dictionaries are checked for placement.
    if (name.rfind("QXWatermark_RD_", 0) != 0) continue;
    ++dictionaries;
    // The ticket names no paper: the mark is centred on the sample's Letter
    // pages (816 x 1056), not on A4.
    double x = 0, y = 0, width = 0, height = 0;
    const std::size_t at = content.find("Viewport=\"");
    // Skips the 10 characters of `Viewport="` and reads x, y, width and height.
    ASSERT_EQ(std::sscanf(content.c_str() + at + 10, "%lf,%lf,%lf,%lf", &x, &y, &width, &height), 4);
    // The centre must be half of 816 by 1056, which is 408 by 528.
    EXPECT_NEAR(x + width / 2, 408, 0.01);
    EXPECT_NEAR(y + height / 2, 528, 0.01);
  }
  // Exactly one new font part and one dictionary: the mark is built once and shared by every page.
  EXPECT_EQ(newFonts, 1);
  EXPECT_EQ(dictionaries, 1);
}

// A package made by gs rather than by the test helpers must pass through unchanged.
TEST(Command, PassesAGhostscriptPackageThrough) {
  CTempDir dir;
  WriteFile(dir.Path("pages.ps"),
            "%!PS\n/Helvetica findfont 36 scalefont setfont\n"
            "1 1 3 { /n exch def 72 700 moveto (Page ) show n 3 string cvs show\n"
            "  0.25 n mul setgray 100 100 n 120 mul 150 rectfill showpage } for\n");
  // -dSAFER limits what the PostScript may touch, and xpswrite writes the three pages as a
  // package.
  const ProcessResult made = RunProcess({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=xpswrite",
                                         "-sOutputFile=" + dir.Path("gs.xps"), dir.Path("pages.ps")});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const ProcessResult run = RunCommand({dir.Path("gs.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ExpectSameItems(dir.Path("gs.xps"), dir.Path("out.xps"));
  const std::vector<std::string> pages = RenderPages(dir.Path("gs.xps"));
  // The PostScript loop draws three pages, so three renders are expected.
  EXPECT_EQ(pages.size(), 3u);
  EXPECT_TRUE(RenderPages(dir.Path("out.xps")) == pages) << "the pages draw differently";
}

// Only the page part is corrupted; the structure parts still parse.
TEST(Command, PassesAPageThatIsNotWellFormedThroughUntouched) {
  // In pass-through mode nothing parses a page, so a broken one goes out as
  // it came; only the structure parts are read.
  CTempDir dir;
  std::vector<ZipEntry> entries = MakeXpsEntries({});
  for (ZipEntry& entry : entries) {
    // The entry named here is the first page of the first document in the default package.
    if (entry.name == "Documents/1/Pages/1.fpage") entry.content = "<FixedPage <<< not XML";
  }
  WriteZip(dir.Path("in.xps"), entries);
  const ProcessResult run = RunCommand({dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The broken page is compared byte for byte with the input.
  ExpectSameItems(dir.Path("in.xps"), dir.Path("out.xps"));
}

// One input package that must be refused, made by make inside the test's folder, with the words
// its error must contain.
struct MalformedCase {
  const char* name;
  std::function<void(const CTempDir&)> make;  // writes in.xps
  const char* message;
};

// Builds the default package, lets damage change its entries, and writes the result as in.xps.
void WriteDamaged(const CTempDir& dir, const std::function<void(std::vector<ZipEntry>&)>& damage) {
  std::vector<ZipEntry> entries = MakeXpsEntries({});
  damage(entries);
  WriteZip(dir.Path("in.xps"), entries);
}

// Replaces the first occurrence of from in the named entry. from must be present, or
// std::string::replace gets npos and throws std::out_of_range.
void Edit(std::vector<ZipEntry>& entries, const std::string& name, const std::string& from, const std::string& to) {
  for (ZipEntry& entry : entries) {
    if (entry.name == name) entry.content.replace(entry.content.find(from), from.size(), to);
  }
}

// Runs each MalformedCase as its own named test.
class MalformedInput : public ::testing::TestWithParam<MalformedCase> {};

// A refused input exits 3 with one error line, creates no output or temporary file, and keeps its
// bytes.
TEST_P(MalformedInput, IsRefusedWithoutOutputAndLeftAlone) {
  CTempDir dir;
  GetParam().make(dir);
  // Read before the run, so any write to the input shows up below.
  const std::string before = ReadFile(dir.Path("in.xps"));
  const ProcessResult run = RunCommand({dir.Path("in.xps"), dir.Path("out.xps")});
  EXPECT_EQ(run.exitStatus, 3);
  ExpectOneLineError(run, GetParam().message);
  // Only in.xps is left, so a temporary output was removed as well.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
  EXPECT_TRUE(ReadFile(dir.Path("in.xps")) == before);
}

// Each case breaks a different layer: the ZIP container, the package relationships, part names,
// declared sizes and the stored data.
INSTANTIATE_TEST_SUITE_P(
    Packages, MalformedInput,
    ::testing::Values(
        MalformedCase{"NotAZip", [](const CTempDir& d) { WriteFile(d.Path("in.xps"), "%PDF-1.4 not a package\n"); },
                      "not a ZIP package"},
        MalformedCase{"Truncated",
                      [](const CTempDir& d) {
                        // Writes a good package under another name and keeps only its first two
                        // thirds as in.xps.
                        WriteZip(d.Path("whole.xps"), MakeXpsEntries({}));
                        const std::string whole = ReadFile(d.Path("whole.xps"));
                        // For a 900-byte package this keeps 600 bytes; the ZIP central directory
                        // sits at the end, so it is cut away.
                        WriteFile(d.Path("in.xps"), whole.substr(0, whole.size() * 2 / 3));
                        // Removed, so the folder ends holding only in.xps.
                        std::remove(d.Path("whole.xps").c_str());
                      },
                      "not a ZIP package"},
        MalformedCase{"NoFixedRepresentation",
                      [](const CTempDir& d) {
                        // Renaming the relationship type leaves the package without a fixed
                        // representation for the command to find.
                        WriteDamaged(d, [](auto& e) { Edit(e, "_rels/.rels", "fixedrepresentation", "other"); });
                      },
                      "has no fixed representation"},
        MalformedCase{"RelationshipToMissingPart",
                      [](const CTempDir& d) {
                        WriteDamaged(d, [](auto& e) {
                          // Points page 2's resource relationships at a Fonts folder the package
                          // lacks.
                          Edit(e, "Documents/1/Pages/_rels/2.fpage.rels", "../../../Resources/", "../Fonts/");
                        });
                      },
                      "/Documents/1/Pages/_rels/2.fpage.rels: relationship rel1 targets /Documents/1/Fonts/"},
        MalformedCase{"NameEscapingTheRoot",
                      [](const CTempDir& d) { WriteDamaged(d, [](auto& e) { e.push_back({"../../etc/x.xml", "x"}); }); },
                      "\"../../etc/x.xml\" is not a valid part name"},
        MalformedCase{"NameDuplicatingAnother",
                      [](const CTempDir& d) {
                        // The name differs from an existing part only in letter case, and the
                        // command must treat the two as one part.
                        WriteDamaged(d, [](auto& e) { e.push_back({"DOCUMENTS/1/FixedDocument.fdoc", "x"}); });
                      },
                      "name the same part"},
        MalformedCase{"SizeItsDataCannotHold",
                      [](const CTempDir& d) {
                        // 4 << 30 is 4294967296, less 2 gives 4294967294, the figure the message
                        // names; false writes the entry without Zip64.
                        WriteZipDeclaring(d.Path("in.xps"), MakeXpsEntries({}),
                                          {{"Documents/1/Pages/2.fpage", (std::uint64_t{4} << 30) - 2}}, false);
                      },
                      "in.xps: /Documents/1/Pages/2.fpage: the ZIP item declares 4294967294 bytes of content"},
        MalformedCase{"Zip64SizeOf2To63",
                      [](const CTempDir& d) {
                        // 1 << 63 is 9223372036854775808, a size only a Zip64 record can state.
                        WriteZipDeclaring(d.Path("in.xps"), MakeXpsEntries({}),
                                          {{"_rels/.rels", std::uint64_t{1} << 63}}, true);
                      },
                      "in.xps: /_rels/.rels: the ZIP item declares 9223372036854775808 bytes of content"},
        MalformedCase{"CorruptPartData",
                      [](const CTempDir& d) {
                        std::vector<ZipEntry> entries = MakeXpsEntries({});
                        // Stored entries keep their text verbatim in the file, so the text below
                        // can be found and changed in the raw bytes.
                        for (ZipEntry& entry : entries) entry.stored = true;
                        WriteZip(d.Path("in.xps"), entries);
                        std::string file = ReadFile(d.Path("in.xps"));
                        // Changing one byte of page 2's content leaves the ZIP structure intact
                        // but the data no longer matches its CRC.
                        file[file.find("Document 1 page 2")] = 'X';
                        WriteFile(d.Path("in.xps"), file);
                      },
                      "corrupt"}),
    CaseName());

// One way the test module ends a job, the exit status it must give and the message expected.
struct EndingCase {
  const char* name;
  const char* script;
  int exitStatus;
  const char* message;
};

// Runs each EndingCase as its own named test.
class ScriptedEnding : public ::testing::TestWithParam<EndingCase> {};

// Every scripted ending exits with its own status, prints one line and leaves no out.xps.
TEST_P(ScriptedEnding, HasItsOwnExitStatusAndLeavesNoOutput) {
  CTempDir dir;
  XpsShape shape;
  // Three pages, so scripts that act on page 2 or 3 reach their page.
  shape.pagesPerDocument = 3;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const ProcessResult run = RunScripted(GetParam().script, dir.Path("in.xps"), dir.Path("out.xps"));
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
  ExpectOneLineError(run, GetParam().message);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// The number after the colon is the page on which the module acts; exit 4 is a filter failure, 5 a
// cancel and 6 a deletion.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedEnding,
    ::testing::Values(EndingCase{"Failed", "fail:2", 4, "the filter stopped the job (0x80004005)"},
                      // Sent to the process during the job, as a user's interrupt comes.
                      EndingCase{"Interrupted", "interrupt:2", 5, "the job was cancelled"},
                      EndingCase{"Terminated", "terminate:1", 5, "the job was cancelled"},
                      EndingCase{"Deleted", "delete:1", 6, "the filter deleted the job"},
                      EndingCase{"NotClosed", "noclose:3", 4, "without closing its output"}),
    CaseName());

// The module's watermark script adds a font part and a resource dictionary, and the output must
// keep both.
TEST(Command, WritesWhatAFilterAdds) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const ProcessResult run = RunScripted("watermark:1", dir.Path("in.xps"), dir.Path("out.xps"));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::map<std::string, std::string> out = ItemsOf(dir.Path("out.xps"));
  // The GUID-named font part that the script adds must appear at the package root.
  EXPECT_TRUE(out.count("6A1E0D2C-9B8F-4E7D-A3C5-1F2E3D4C5B6A.odttf"));
  EXPECT_TRUE(out.count("QXTest_RD_1.xml"));
  const std::vector<std::string> pages = RenderPages(dir.Path("out.xps"));
  ASSERT_EQ(pages.size(), 2u);
  // Only page 1 is compared, and it must draw differently from before.
  EXPECT_TRUE(pages[0] != RenderPages(dir.Path("in.xps"))[0]) << "the rewritten page draws as before";
}

// A command line that is refused, with its exit status and the words expected on standard error.
struct RefusedRunCase {
  const char* name;
  std::function<std::vector<std::string>(const CTempDir&)> arguments;
  int exitStatus;
  const char* message;
};

// Runs each RefusedRunCase as its own named test.
class RefusedRun : public ::testing::TestWithParam<RefusedRunCase> {};

// Every refusal writes one line, no output and no temporary file. The folder must hold just the
// three inputs the test wrote.
TEST_P(RefusedRun, EndsWithItsStatusAndNoOutput) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  // The root element is never closed, so the XML is not well formed.
  WriteFile(dir.Path("broken.xml"), "<psf:PrintTicket xmlns:psf=\"x\"");
  // Well-formed XML, but its root is no print ticket.
  WriteFile(dir.Path("other.xml"), "<Ticket/>");
  const ProcessResult run = RunCommand(GetParam().arguments(dir));
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
  ExpectOneLineError(run, GetParam().message);
  std::vector<std::string> left = dir.List();
  // No out.xps and no temporary file.
  EXPECT_EQ(left, (std::vector<std::string>{"broken.xml", "in.xps", "other.xml"}));
}

// Status 2 marks mistakes on the command line, 3 an input or ticket that cannot be used, and 7 a
// module or output that cannot be used.
INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedRun,
    ::testing::Values(
        RefusedRunCase{"NoArguments", [](const CTempDir&) { return std::vector<std::string>{}; }, 2,
                       "INPUT and OUTPUT are required"},
        RefusedRunCase{"UnknownOption",
                       [](const CTempDir& d) { return std::vector<std::string>{"--colour", "red", d.Path("in.xps")}; },
                       2, "unknown option --colour"},
        RefusedRunCase{"UnknownTextField",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--text", "Page {pgae}", d.Path("in.xps"), d.Path("out.xps")};
                       },
                       2, "option --text has an unknown field {pgae}"},
        RefusedRunCase{"TextTooLongOnceFilled",
                       [](const CTempDir& d) {
                         // 990 characters plus a 20-character title make 1010 once {title} is
                         // filled, over the 1000 allowed.
                         return std::vector<std::string>{"--text", std::string(990, 'a') + "{title}", "--title",
                                                         std::string(20, 't'), d.Path("in.xps"), d.Path("out.xps")};
                       },
                       2, "option --text takes at most 1000 characters, not 1010 once its fields are filled"},
        RefusedRunCase{"OutputIsInput",
                       [](const CTempDir& d) {
                         // The "/./" spelling names the same file by another string, so the check
                         // cannot rest on plain text comparison.
                         return std::vector<std::string>{d.Path("in.xps"), d.Root() + "/./in.xps"};
                       },
                       2, "OUTPUT must not be INPUT"},
        RefusedRunCase{"MissingInput",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{d.Path("absent.xps"), d.Path("out.xps")};
                       },
                       3, "absent.xps: no such file"},
        RefusedRunCase{"TicketNotWellFormed",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--ticket", d.Path("broken.xml"), d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       3, "broken.xml:1:"},
        RefusedRunCase{"JobTicketNotATicket",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--job-ticket", d.Path("other.xml"), d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       3, "other.xml: not a print ticket"},
        RefusedRunCase{"WatermarkValueRefused",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--text", "x", "--size", "huge", d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       2, "option --size needs a whole number from 1 to 1000, not \"huge\""},
        RefusedRunCase{"WatermarkOverAJobTicketThatIsNoTicket",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--text", "x", "--job-ticket", d.Path("other.xml"),
                                                         d.Path("in.xps"), d.Path("out.xps")};
                       },
                       3, "other.xml: not a print ticket"},
        RefusedRunCase{"TicketMissing",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--ticket", d.Path("none.xml"), d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       3, "none.xml: cannot read the print ticket"},
        RefusedRunCase{"TicketIsADirectory",
                       [](const CTempDir& d) {
                         // The trailing "/" still names the test's folder, and the message keeps
                         // it.
                         return std::vector<std::string>{"--ticket", d.Root() + "/", d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       3, "/: cannot read the print ticket: it is a directory"},
        RefusedRunCase{"JobTicketIsADirectory",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--job-ticket", d.Root(), d.Path("in.xps"), d.Path("out.xps")};
                       },
                       3, "cannot read the print ticket: it is a directory"},
        RefusedRunCase{"WatermarkOverAJobTicketThatIsADirectory",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--text", "x", "--job-ticket", d.Root(), d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       3, "cannot read the print ticket: it is a directory"},
        RefusedRunCase{"TicketWithoutEnd",
                       [](const CTempDir& d) {
                         // /dev/zero never ends, so the ticket read must stop at the 4 MiB limit
                         // instead of growing without bound.
                         return std::vector<std::string>{"--ticket", "/dev/zero", d.Path("in.xps"), d.Path("out.xps")};
                       },
                       3, "/dev/zero: more than the 4 MiB a print ticket may hold"},
        RefusedRunCase{"ModuleMissing",
                       [](const CTempDir& d) {
                         return std::vector<std::string>{"--filter", d.Path("none.so"), d.Path("in.xps"),
                                                         d.Path("out.xps")};
                       },
                       7, "cannot load the filter module"},
        RefusedRunCase{"ModuleOfAnotherKind",
                       [](const CTempDir& d) {
                         // libz.so.1 is resolved by the dynamic loader's search path; it loads but
                         // lacks the DllMain export.
                         return std::vector<std::string>{"--filter", "libz.so.1", d.Path("in.xps"), d.Path("out.xps")};
                       },
                       7, "libz.so.1 is not a filter module: it does not export DllMain"},
        RefusedRunCase{"OutputIsADirectory",
                       [](const CTempDir& d) { return std::vector<std::string>{d.Path("in.xps"), d.Root()}; }, 7,
                       "it is a directory"},
        RefusedRunCase{"OutputFolderMissing",
                       [](const CTempDir& d) {
                         // The folders do not exist, so no temporary file can be made beside
                         // OUTPUT.
                         return std::vector<std::string>{d.Path("in.xps"), d.Path("no/such/folder/out.xps")};
                       },
                       7, "cannot create a file beside it"}),
    CaseName());

// --job-ticket replaces the package's sequence ticket with the file given, byte for byte, and the
// sequence must point at the new part.
TEST(Command, JobTicketBecomesTheSequenceTicket) {
  CTempDir dir;
  XpsShape shape;
  shape.sequenceTicket = true;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  WriteFile(dir.Path("job.xml"), MakeTicket("job ticket"));
  const ProcessResult run =
      RunCommand({"--job-ticket", dir.Path("job.xml"), "--printer", "Office", dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::map<std::string, std::string> out = ItemsOf(dir.Path("out.xps"));
  // at throws if the part is missing, which fails the test.
  EXPECT_EQ(out.at("Metadata/Job_PT.xml"), MakeTicket("job ticket"));
  // The sequence's relationships must point at the new ticket part.
  EXPECT_NE(out.at("_rels/FixedDocumentSequence.fdseq.rels").find("/Metadata/Job_PT.xml"), std::string::npos);
}

// The shortest useful command: the input's own job ticket gets a watermark,
// and every page draws it.
TEST(Command, WatermarkOptionsMarkEveryPage) {
  // Run with only watermark options, the command builds the watermark into the input's own
  // sequence ticket.
  CTempDir dir;
  XpsShape shape;
  shape.sequenceTicket = true;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const std::string input = ReadFile(dir.Path("in.xps"));
  // No --job-ticket here, so the input's ticket is the base.
  const ProcessResult run = RunCommand({"--text", "DRAFT", "--color", "C00000", dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir.Path("in.xps")) == input);
  const std::map<std::string, std::string> out = ItemsOf(dir.Path("out.xps"));
  const std::string& ticket = out.at("Metadata/Job_PT.xml");
  // The comment that marks the input's sequence ticket must survive, which shows the ticket was
  // edited rather than replaced.
  EXPECT_NE(ticket.find("<!-- sequence -->"), std::string::npos) << "not built on the input's ticket: " << ticket;
  EXPECT_NE(ticket.find(">DRAFT<"), std::string::npos) << ticket;
  const std::vector<std::string> before = RenderPages(dir.Path("in.xps"));
  const std::vector<std::string> after = RenderPages(dir.Path("out.xps"));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t page = 0; page < after.size(); ++page) {
    EXPECT_TRUE(after[page] != before[page]) << "page " << page + 1 << " has no watermark";
  }
}

TEST(Command, RefusesAnInputTicketItCannotWriteInto) {
  // The input's own ticket binds the framework namespace as its default
  // namespace, where the filter finds no keyword.
  CTempDir dir;
  XpsShape shape;
  shape.sequenceTicket = true;
  std::vector<ZipEntry> entries = MakeXpsEntries(shape);
  Edit(entries, "Metadata/Sequence_PT.xml", "<psf:PrintTicket xmlns:psf=", "<PrintTicket xmlns=\"urn:x\" xmlns:psf=");
  Edit(entries, "Metadata/Sequence_PT.xml", "</psf:PrintTicket>", "</PrintTicket>");
  WriteZip(dir.Path("in.xps"), entries);
  const ProcessResult run = RunCommand({"--text", "x", dir.Path("in.xps"), dir.Path("out.xps")});
  EXPECT_EQ(run.exitStatus, 3);
  ExpectOneLineError(run, "in.xps: /Metadata/Sequence_PT.xml: not a print ticket");
  // The refusal leaves no output beside the input.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// A ticket part of the package grown past the limit, with the options that decide who reads it.
struct OversizedTicketCase {
  const char* name;
  const char* ticket;  // the item made larger than a print ticket may be
  std::vector<std::string> options;
};

// Runs each OversizedTicketCase as its own named test.
class OversizedTicket : public ::testing::TestWithParam<OversizedTicketCase> {};

// The filter reads tickets whole and merges them more than once, so a
// ticket the package holds has a ceiling, whether the command reads it (to
// write the watermark options in) or the filter does.
TEST_P(OversizedTicket, IsRefusedNamingTheTicket) {
  CTempDir dir;
  XpsShape shape;
  shape.sequenceTicket = shape.pageTickets = true;
  std::vector<ZipEntry> entries = MakeXpsEntries(shape);
  // 5 << 20 is 5242880 spaces inside an XML comment, over the 4194304 bytes of 4 MiB, and the
  // ticket stays well formed.
  Edit(entries, GetParam().ticket, "</psf:PrintTicket>", "<!--" + std::string(5 << 20, ' ') + "--></psf:PrintTicket>");
  WriteZip(dir.Path("in.xps"), entries);
  std::vector<std::string> arguments = GetParam().options;
  // INPUT and OUTPUT go after the options.
  arguments.insert(arguments.end(), {dir.Path("in.xps"), dir.Path("out.xps")});
  const ProcessResult run = RunCommand(arguments);
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  // The error names the input file and then the oversized part.
  EXPECT_NE(run.err.find(std::string("in.xps: /") + GetParam().ticket + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bytes, more than the 4 MiB a print ticket may hold"), std::string::npos) << run.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// With --text the command itself reads the sequence ticket; with no options only the filter does.
// The page ticket case covers a ticket other than the sequence's.
INSTANTIATE_TEST_SUITE_P(
    Tickets, OversizedTicket,
    ::testing::Values(OversizedTicketCase{"SequenceTicketUnderWatermarkOptions", "Metadata/Sequence_PT.xml", {"--text", "x"}},
                      OversizedTicketCase{"SequenceTicketReadByTheFilter", "Metadata/Sequence_PT.xml", {}},
                      OversizedTicketCase{"PageTicketReadByTheFilter", "Documents/1/Metadata/Page_2_PT.xml",
                                          {"--text", "x"}}),
    CaseName());

TEST(Command, LeavesNoFileBehindWhenKilledDuringTheJob) {
  // Until the job succeeds the output it builds has no name, so not even a
  // death the command cannot handle leaves a file behind.
  CTempDir dir;
  XpsShape shape;
  shape.pagesPerDocument = 3;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  // The module's kill script sends SIGKILL on page 2, which the command cannot catch.
  const ProcessResult run = RunScripted("kill:2", dir.Path("in.xps"), dir.Path("out.xps"));
  EXPECT_EQ(run.signal, SIGKILL) << run.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// A FIFO as OUTPUT must be written into as it is, not replaced by a renamed file, and the bytes
// read from it must form the whole package.
TEST(Command, WritesIntoAFifoWithoutReplacingIt) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  ASSERT_EQ(mkfifo(dir.Path("out.fifo").c_str(), 0600), 0);
  // The reader opens without waiting for a writer, and reads until the
  // command has ended and nothing is left.
  const int fifo = open(dir.Path("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  std::atomic<bool> ended{false};
  std::string received;
  // A non-blocking read gives 0 or -1 when no data is waiting, so the loop polls every millisecond
  // and stops only once the command has ended and a read finds nothing more.
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fifo, buffer, sizeof(buffer));
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
      } else if (ended) {
        break;
      } else {
        usleep(1000);
      }
    }
  });
  // The command runs while the thread drains the FIFO, so a full pipe cannot block it.
  const ProcessResult run = RunCommand({dir.Path("in.xps"), dir.Path("out.fifo")});
  // Set only after the command has exited, so everything it wrote is already in the pipe when the
  // reader sees the flag.
  ended = true;
  reader.join();
  close(fifo);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  struct stat status{};
  ASSERT_EQ(stat(dir.Path("out.fifo").c_str(), &status), 0);
  // A renamed temporary file in its place would show up here as a regular file.
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "OUTPUT was replaced";
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.xps", "out.fifo"}));
  WriteFile(dir.Path("received.xps"), received);
  ExpectSameItems(dir.Path("in.xps"), dir.Path("received.xps"));
}

TEST(Command, TellsAFifoReaderNothingComesWhenTheInputIsRefused) {
  // The input is refused before OUTPUT is opened; a reader already waiting
  // on the FIFO must see a writer come and go (end of file), not wait on.
  CTempDir dir;
  WriteFile(dir.Path("in.xps"), "not a package");
  ASSERT_EQ(mkfifo(dir.Path("out.fifo").c_str(), 0600), 0);
  const int reader = open(dir.Path("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // IN_CLOSE_WRITE fires when a process that opened the FIFO for writing closes it. That is the
  // only way to see a writer that wrote nothing.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.Path("out.fifo").c_str(), IN_CLOSE_WRITE), 0);
  const ProcessResult run = RunCommand({dir.Path("in.xps"), dir.Path("out.fifo")});
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  alignas(inotify_event) char events[4096];
  // The watch is non-blocking, so with no event queued this read fails at once instead of waiting.
  EXPECT_GT(read(watch, events, sizeof(events)), 0) << "no writer opened and closed the FIFO";
  char byte;
  // With the writer gone and nothing written, the non-blocking read returns 0, end of file.
  EXPECT_EQ(read(reader, &byte, 1), 0) << "the reader received data";
  close(watch);
  close(reader);
}

// Which of INPUT and OUTPUT is "-" for one run.
struct StreamCase {
  const char* name;
  bool input;   // INPUT is "-"
  bool output;  // OUTPUT is "-"
};

// Runs each StreamCase as its own named test.
class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

// The command with TMPDIR set to a folder of the test's, which must end as
// empty as it began: the copy of standard input never outlives the command.
ProcessResult RunWithStreams(const CTempDir& dir, const StreamCase& streams, std::vector<std::string> arguments,
                             const Environment& environment = {}) {
  // The return value is ignored because one test calls this several times on the same folder, and
  // later calls find tmp already there.
  mkdir(dir.Path("tmp").c_str(), 0700);
  arguments.push_back(streams.input ? "-" : dir.Path("in.xps"));
  arguments.push_back(streams.output ? "-" : dir.Path("out.xps"));
  arguments.insert(arguments.begin(), XPSWM_COMMAND);
  Environment settings = environment;
  settings.emplace_back("TMPDIR", dir.Path("tmp"));
  // When INPUT is "-", the child's standard input is fed from in.xps.
  const ProcessResult run = RunProcess(arguments, settings, streams.input ? dir.Path("in.xps") : "");
  DIR* folder = opendir(dir.Path("tmp").c_str());
  int entries = 0;
  while (readdir(folder)) ++entries;
  closedir(folder);
  EXPECT_EQ(entries, 2) << "files left in TMPDIR";  // "." and ".."
  return run;
}

// Each mix of "-" for INPUT and OUTPUT must carry the package whole, with nothing on standard
// error.
TEST_P(StandardStreams, CarryThePackage) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const ProcessResult run = RunWithStreams(dir, GetParam(), {});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  if (GetParam().output) {
    // With OUTPUT "-", the package arrives on standard output and is saved for comparison.
    WriteFile(dir.Path("out.xps"), run.out);
  } else {
    EXPECT_EQ(run.out, "");
  }
  ExpectSameItems(dir.Path("in.xps"), dir.Path("out.xps"));
}

// A failed, a killed and a refused job must each write nothing to OUTPUT, whether it is "-" or a
// file, and leave TMPDIR empty.
TEST_P(StandardStreams, CarryNothingWhenTheJobFails) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const ProcessResult failed =
      RunWithStreams(dir, GetParam(), {"--filter", XPSWM_TEST_MODULE}, {{"XPSWM_TEST_FILTER", "fail:2"}});
  EXPECT_EQ(failed.exitStatus, 4);
  ExpectOneLineError(failed, "the filter stopped the job");
  const ProcessResult killed =
      RunWithStreams(dir, GetParam(), {"--filter", XPSWM_TEST_MODULE}, {{"XPSWM_TEST_FILTER", "kill:2"}});
  EXPECT_EQ(killed.signal, SIGKILL);
  // Whatever was written before the kill never reached standard output.
  EXPECT_EQ(killed.out, "");
  WriteFile(dir.Path("in.xps"), "not a package");
  const ProcessResult refused = RunWithStreams(dir, GetParam(), {});
  EXPECT_EQ(refused.exitStatus, 3);
  // With INPUT "-", the message names standard input rather than a path.
  ExpectOneLineError(refused, std::string(GetParam().input ? "standard input" : "in.xps") + ": not a ZIP package");
  // No out.xps was left in any of the three runs.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.xps", "tmp"}));
}

INSTANTIATE_TEST_SUITE_P(Streams, StandardStreams,
                         ::testing::Values(StreamCase{"InputAndOutput", true, true},
                                           StreamCase{"Input", true, false}, StreamCase{"Output", false, true}),
                         CaseName());

// On a terminal the command reports its page count, and the output is still written.
TEST(Command, ShowsProgressOnATerminal) {
  // script(1) gives the command a terminal for its standard error.
  CTempDir dir;
  XpsShape shape;
  shape.pagesPerDocument = 3;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const std::string command = std::string(XPSWM_COMMAND) + " " + dir.Path("in.xps") + " " + dir.Path("out.xps");
  // Runs under script so standard error is a terminal; the terminal's output is collected on
  // run.out.
  const ProcessResult run = RunProcess({"script", "-qec", command, "/dev/null"});
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  // The input has 3 pages, so the final count is 3.
  EXPECT_NE(run.out.find("xps-watermark: 3 pages done"), std::string::npos) << run.out;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.xps", "out.xps"}));
}

// --help and --version both exit 0 and print to standard output.
TEST(Command, HelpListsTheExitStatuses) {
  const ProcessResult help = RunCommand({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // Each string is looked for as a substring of the help text; the leading spaces in the status
  // lines match how the statuses are indented there.
  for (const char* line : {"Usage: xps-watermark [OPTIONS] INPUT OUTPUT", "--job-ticket FILE", "--text TEXT", "--resolution DPI", "  3  INPUT",
                           "--dry-run", "--json", "--user NAME", "--title TITLE", "{doc-page}", "auto, a3",
                           "  5  the job was cancelled", "  6  the filter deleted the job"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
  const ProcessResult version = RunCommand({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Tests only the prefix, so any version string passes.
  EXPECT_EQ(version.out.rfind("xps-watermark ", 0), 0u) << version.out;
}

}  // namespace
