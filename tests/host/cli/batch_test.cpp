// xps-watermark --output-dir: many jobs at once, each written whole or not
// at all, one line per failed job, the worst status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/host/pipeline/job_runner.h"
#include "tests/host/support/rendering.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

// Prepends the command under test; environment adds variables for the child, such as the test
// filter's script.
ProcessResult RunBatch(std::vector<std::string> arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  arguments.insert(arguments.begin(), XPSWM_COMMAND);
  return RunProcess(arguments, environment);
}

// Splits the text into lines and sorts them. Jobs run in parallel, so their error lines come in
// any order, and sorting makes the comparisons independent of it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A package with the given page count per document and every other shape setting left at its
// default.
XpsShape Pages(int pages) {
  XpsShape shape;
  shape.pagesPerDocument = pages;
  return shape;
}

// A batch of three inputs run two at a time must render page for page the same as three runs of
// the single command.
TEST(Batch, StampsEveryInputIntoTheFolderAsTheSingleCommandDoes) {
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("in"));
  std::filesystem::create_directory(dir.Path("out"));
  WriteZip(dir.Path("in/one.xps"), MakeXpsEntries(Pages(1)));
  WriteZip(dir.Path("in/two.xps"), MakeXpsEntries(Pages(2)));
  WriteFile(dir.Path("in/sample.xps"), ReadFile(XPSWM_SAMPLE));
  // With --output-dir, every argument after the folder is an INPUT, and each output takes its
  // input's file name.
  const ProcessResult run = RunBatch({"--text", "DRAFT", "--repeat", "-j", "2", "--output-dir", dir.Path("out"),
                                      dir.Path("in/one.xps"), dir.Path("in/two.xps"), dir.Path("in/sample.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  // Runs the single command on each input, for a reference.
  for (const char* name : {"one.xps", "two.xps", "sample.xps"}) {
    const ProcessResult single =
        RunProcess({XPSWM_COMMAND, "--text", "DRAFT", "--repeat", dir.Path(std::string("in/") + name),
                    dir.Path(std::string("single-") + name)});
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    // Compares the rendered pages, not the bytes.
    EXPECT_TRUE(RenderPages(dir.Path(std::string("out/") + name)) ==
                RenderPages(dir.Path(std::string("single-") + name)))
        << name;
  }
}

// A mixed batch must write only the good jobs, report each failure on one line, and leave every
// input and the folder free of stray files.
TEST(Batch, WritesTheGoodJobsAndReportsEachBadOneOnItsOwnLine) {
  // The test module fails every job that reaches a second page: the
  // one-page jobs succeed, the two-page jobs fail (status 4), and the
  // inputs that are no package are refused (status 3).
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("out"));
  WriteZip(dir.Path("good1.xps"), MakeXpsEntries(Pages(1)));
  WriteZip(dir.Path("good2.xps"), MakeXpsEntries(Pages(1)));
  WriteZip(dir.Path("long.xps"), MakeXpsEntries(Pages(2)));
  // Not a ZIP at all, so this input is refused before any job starts on it.
  WriteFile(dir.Path("broken.xps"), "%PDF-1.4 not a package\n");
  const std::string before = ReadFile(dir.Path("broken.xps"));
  const ProcessResult run =
      RunBatch({"--filter", XPSWM_TEST_MODULE, "--output-dir", dir.Path("out"), "-j", "3", dir.Path("good1.xps"),
                dir.Path("broken.xps"), dir.Path("long.xps"), dir.Path("missing.xps"), dir.Path("good2.xps")},
               {{"XPSWM_TEST_FILTER", "fail:2"}});
  // The batch status is 4, the larger of the two kinds of failure here (3 and 4).
  EXPECT_EQ(run.exitStatus, 4) << run.err;
  EXPECT_EQ(run.out, "");
  // After sorting, the lines run broken, long, missing, since all share the prefix up to the file
  // name.
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  // The reason follows the input's path on the same line.
  EXPECT_TRUE(lines[0].starts_with("xps-watermark: " + dir.Path("broken.xps") + ": ")) << lines[0];
  EXPECT_NE(lines[0].find("not a ZIP package"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("xps-watermark: " + dir.Path("long.xps") + ": the filter stopped the job"))
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("xps-watermark: " + dir.Path("missing.xps") + ": ")) << lines[2];
  // missing.xps was never created, and no temporary file sits beside the inputs.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"broken.xps", "good1.xps", "good2.xps", "long.xps", "out"}));
  // The refused input is left with its bytes as they were.
  EXPECT_TRUE(ReadFile(dir.Path("broken.xps")) == before);
  for (const char* name : {"good1.xps", "good2.xps"}) {
    ExpectSameItems(dir.Path(name), dir.Path(std::string("out/") + name));
  }
  // Lists out/ directly, because a leftover temporary file would show up here.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("out"))) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  // Sorting makes the comparison independent of the folder's listing order.
  EXPECT_EQ(written, (std::vector<std::string>{"good1.xps", "good2.xps"}));  // nothing half-written beside them
}

// A batch whose jobs fail with 3 and 7 must exit with 7.
TEST(Batch, TakesTheWorstStatusOfItsJobs) {
  // Statuses 3 and 7 in one batch: 7 wins, whichever job ends last.
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("out"));
  WriteFile(dir.Path("broken.xps"), "not a package");
  WriteZip(dir.Path("good.xps"), MakeXpsEntries(Pages(1)));
  // With out/good.xps a folder, the good job fails while writing (7) and the broken input fails
  // while reading (3).
  std::filesystem::create_directory(dir.Path("out/good.xps"));  // the output cannot replace a directory
  // -j1 runs the jobs one after another, good.xps first, so the 7 comes before the 3.
  const ProcessResult run =
      RunBatch({"--output-dir", dir.Path("out"), "-j1", dir.Path("good.xps"), dir.Path("broken.xps")});
  // Here too the reported status is the larger of the two.
  EXPECT_EQ(run.exitStatus, 7) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 2u) << run.err;
}

// One batch that is refused before any job runs, with its exit status and a fragment of its error
// message.
struct RefusedBatchCase {
  const char* name;
  std::vector<std::string> inputs;  // relative to the test's folder
  int status;
  const char* message;
};

// Runs each RefusedBatchCase as its own named test.
class RefusedBatch : public ::testing::TestWithParam<RefusedBatchCase> {};

// A refused batch writes one error line, exits with its status and leaves out/ empty.
TEST_P(RefusedBatch, StartsNoJob) {
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("out"));
  std::filesystem::create_directory(dir.Path("a"));
  WriteZip(dir.Path("a/x.xps"), MakeXpsEntries(Pages(1)));
  WriteZip(dir.Path("x.xps"), MakeXpsEntries(Pages(1)));
  std::vector<std::string> arguments = {"--output-dir", dir.Path("out")};
  // "-" stays as given, so the command sees standard input named; every other input becomes a path
  // in the test's folder.
  for (const std::string& input : GetParam().inputs) arguments.push_back(input == "-" ? input : dir.Path(input));
  // arguments[1] is the value of --output-dir; this case points it at a regular file.
  if (std::string(GetParam().name) == "OutputDirIsAFile") arguments[1] = dir.Path("x.xps");
  const ProcessResult run = RunBatch(arguments);
  EXPECT_EQ(run.exitStatus, GetParam().status);
  // find, so the message may carry the paths around the expected words.
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  // Either way no job put a file in out/.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")) || !std::filesystem::is_directory(dir.Path("out")));
}

// x.xps and a/x.xps share a file name, so both would map to out/x.xps.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBatch,
    ::testing::Values(RefusedBatchCase{"TwoInputsOfOneName", {"x.xps", "a/x.xps"}, 2, "would both be written to"},
                      RefusedBatchCase{"StandardInput", {"x.xps", "-"}, 2, "cannot be an INPUT of --output-dir"},
                      RefusedBatchCase{"OutputDirIsAFile", {"a/x.xps"}, 7, "is not a directory"}),
    CaseName());

}  // namespace

namespace {

// An interrupt sent by the first job's filter must cancel that job, leave the remaining jobs
// unstarted, and write nothing.
TEST(Batch, AnInterruptCancelsTheRunningJobsAndStartsNoOther) {
  // The first job's filter interrupts the batch, which passes it on.
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("out"));
  // -j1 keeps b.xps and c.xps waiting while a.xps runs, so the interrupt finds them unstarted.
  std::vector<std::string> arguments = {"--filter", XPSWM_TEST_MODULE, "--output-dir", dir.Path("out"), "-j1"};
  for (const char* name : {"a.xps", "b.xps", "c.xps"}) {
    WriteZip(dir.Path(name), MakeXpsEntries(Pages(2)));
    arguments.push_back(dir.Path(name));
  }
  // The script's 1 marks the page at which the filter interrupts the parent.
  const ProcessResult run = RunBatch(arguments, {{"XPSWM_TEST_FILTER", "interrupt-parent:1"}});
  // 5 is the status of a cancelled job.
  EXPECT_EQ(run.exitStatus, 5) << run.err;
  // Sorting puts the path line first, because the path starts with '/', which sorts before 'i'.
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{"xps-watermark: " + dir.Path("a.xps") + ": the job was cancelled",
                                                     "xps-watermark: interrupted: 2 jobs were not started"}));
  // The cancelled job left nothing in out/.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));
}

}  // namespace

namespace {

// On a terminal the batch shows a running count of jobs and pages, and each failure breaks onto
// its own line.
TEST(Batch, ShowsJobsAndPagesDoneOnATerminal) {
  // script(1) gives the batch a terminal for its standard error.
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("out"));
  WriteZip(dir.Path("a.xps"), MakeXpsEntries(Pages(2)));
  WriteZip(dir.Path("b.xps"), MakeXpsEntries(Pages(1)));
  // The command is one string because script runs it through a shell.
  const std::string command = std::string(XPSWM_COMMAND) + " -j1 --output-dir " + dir.Path("out") + " " +
                              dir.Path("a.xps") + " " + dir.Path("missing.xps") + " " + dir.Path("b.xps");
  // -e makes script return the command's exit status, and /dev/null discards the typescript.
  // Everything the terminal shows arrives on run.out.
  const ProcessResult run = RunProcess({"script", "-qec", command, "/dev/null"});
  EXPECT_EQ(run.exitStatus, 3) << run.out;
  // The failure gets a line of its own, and the progress line ends with the
  // whole batch.
  EXPECT_NE(run.out.find("\r\nxps-watermark: " + dir.Path("missing.xps") + ": "), std::string::npos) << run.out;
  // The terminal turns each \n into \r\n. The total counts 3 pages (2 from a.xps, 1 from b.xps)
  // and counts the missing input as a job done.
  EXPECT_TRUE(run.out.ends_with("\rxps-watermark: 3 of 3 jobs done, 3 pages done\r\n")) << run.out;
}

}  // namespace
