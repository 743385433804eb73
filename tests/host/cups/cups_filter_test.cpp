// The xpswatermark CUPS filter run the way the scheduler runs it: the
// five or six arguments, the job on standard input or in a file, the
// result on standard output, log lines on standard error.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/host/support/rendering.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Passes the scheduler's arguments in its order: program, job id, user, title, copies and options.
// The file follows only when one is named, so an empty name sends the job on standard input.
ProcessResult RunFilter(const std::string& options, const std::string& file, const std::string& standardInput = "",
                        const Environment& environment = {}, const std::string& program = XPSWM_CUPS_FILTER) {
  std::vector<std::string> arguments = {program, "42", "alice", "Quarterly report", "1", options};
  if (!file.empty()) arguments.push_back(file);
  return RunProcess(arguments, environment, standardInput);
}

// Every line of the log carries one of the prefixes the scheduler reads.
void ExpectLogLines(const std::string& log) {
  // Splits the log on newlines. A trailing newline ends the loop without checking an empty line,
  // and a last line without a newline is still checked.
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("ERROR: ") || line.starts_with("WARNING: ") || line.starts_with("INFO: ") ||
                line.starts_with("DEBUG: "))
        << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

class CupsFilter : public ::testing::Test {
 protected:
  // The sample's pages are rendered once for the whole suite and compared in each test; each test
  // gets its own temporary directory in dir_.
  static void SetUpTestSuite() { samplePages_ = RenderPages(XPSWM_SAMPLE); }
  static std::vector<std::string> samplePages_;
  CTempDir dir_;
};

std::vector<std::string> CupsFilter::samplePages_;

TEST_F(CupsFilter, StampsTheJobFromAFileOrStandardInput) {
  const ProcessResult fromFile = RunFilter("watermark-text=CONFIDENTIAL", XPSWM_SAMPLE);
  const ProcessResult fromInput = RunFilter("watermark-text=CONFIDENTIAL", "", XPSWM_SAMPLE);
  for (const ProcessResult* run : {&fromFile, &fromInput}) {
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    ExpectLogLines(run->err);
    EXPECT_EQ(run->err.find("ERROR"), std::string::npos) << run->err;
  }
  WriteFile(dir_.Path("file.xps"), fromFile.out);
  WriteFile(dir_.Path("input.xps"), fromInput.out);
  const std::vector<std::string> pages = RenderPages(dir_.Path("file.xps"));
  ASSERT_EQ(pages.size(), samplePages_.size());
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // A page differs from the unmarked render only if something was drawn on it.
    EXPECT_TRUE(pages[page] != samplePages_[page]) << "page " << page + 1 << " has no watermark";
  }
  // Both ways of feeding the job must draw the same pages.
  EXPECT_TRUE(RenderPages(dir_.Path("input.xps")) == pages);
}

TEST_F(CupsFilter, TakesEveryWatermarkOptionWithTheCommandsMeaning) {
  // The same settings through the filter and through the command draw the
  // same pages.
  const ProcessResult filtered =
      RunFilter("watermark-text='TOP SECRET' watermark-font=DejaVu\\ Sans watermark-size=30 watermark-color=#C00000 "
                "watermark-transparency=20 watermark-angle=-30 watermark-position=20,-40 watermark-frame=square "
                "watermark-repeat=true watermark-first-page-only media=A4 copies=2",
                XPSWM_SAMPLE);
  ASSERT_EQ(filtered.exitStatus, 0) << filtered.err;
  WriteFile(dir_.Path("filtered.xps"), filtered.out);
  // The command is given the colour as C00000 without '#', and it writes to a file rather than
  // standard output.
  const ProcessResult command =
      RunProcess({XPSWM_COMMAND, "--text", "TOP SECRET", "--font", "DejaVu Sans", "--size", "30", "--color",
                  "C00000", "--transparency", "20", "--angle", "-30", "--position", "20,-40", "--frame", "square",
                  "--repeat", "--first-page-only", XPSWM_SAMPLE, dir_.Path("command.xps")});
  ASSERT_EQ(command.exitStatus, 0) << command.err;
  const std::vector<std::string> pages = RenderPages(dir_.Path("filtered.xps"));
  EXPECT_TRUE(pages == RenderPages(dir_.Path("command.xps")));
  // The sample has two pages; with first-page-only, the second must match the unmarked render.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[1] == samplePages_[1]) << "only the first page is marked";
}

TEST_F(CupsFilter, PassesAJobWithoutWatermarkTextThroughByteForByte) {
  // Other watermark options alone, as a queue's defaults may give them,
  // change nothing.
  for (const std::string& file : {std::string(XPSWM_SAMPLE), std::string()}) {
    // The sample is also written to standard input when a file is named. watermark-repeat stands
    // without a value, and with no watermark-text none of these options fails the job.
    const ProcessResult run = RunFilter("watermark-size=72 watermark-repeat copies=3", file, XPSWM_SAMPLE);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.out == ReadFile(XPSWM_SAMPLE)) << (file.empty() ? "standard input" : "file");
    ExpectLogLines(run.err);
  }
}

// name labels the case, options is the option string given to the filter, and message is the text
// expected after "ERROR: ".
struct RefusedCase {
  const char* name;
  std::string options;
  const char* message;
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, FailTheJobWithoutOutput) {
  const ProcessResult run = RunFilter(GetParam().options, XPSWM_SAMPLE);
  // Refused options exit with 2; below, a job that is not a package exits with 3 and a cancelled
  // job with 5.
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(std::string("ERROR: ") + GetParam().message), std::string::npos) << run.err;
  ExpectLogLines(run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        RefusedCase{"SizeOutOfRange", "watermark-text=X watermark-size=0",
                    "option watermark-size needs a whole number from 1 to 1000, not \"0\""},
        RefusedCase{"ColorName", "watermark-text=X watermark-color=red",
                    "option watermark-color needs six hexadecimal digits"},
        RefusedCase{"FrameUnknown", "watermark-text=X watermark-frame=triangle",
                    "option watermark-frame needs one of none, circle, square"},
        RefusedCase{"FlagNeitherTrueNorFalse", "watermark-text=X watermark-repeat=maybe",
                    "option watermark-repeat needs true or false, not \"maybe\""},
        RefusedCase{"PositionOneNumber", "watermark-text=X watermark-position=5",
                    "option watermark-position needs X,Y"},
        RefusedCase{"EmptyText", "watermark-text=''", "option watermark-text needs a non-empty value"},
        RefusedCase{"TextTooLong", "watermark-text=" + std::string(1001, 'A'),
                    "option watermark-text takes at most 1000 characters, not 1001"}),
    CaseName());

TEST_F(CupsFilter, WarnsOfAnOptionThatLooksLikeOursAndGoesOn) {
  // A misspelled watermark option only draws a warning; with no text left, the job passes through
  // unchanged.
  const ProcessResult run = RunFilter("watermark-txet=X", XPSWM_SAMPLE);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("WARNING: unknown option watermark-txet ignored"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out == ReadFile(XPSWM_SAMPLE));
}

TEST_F(CupsFilter, FailsAJobThatIsNotAPackageWithoutOutput) {
  // A PostScript header is not a ZIP package, so the job fails before anything is written.
  WriteFile(dir_.Path("job"), "%!PS-Adobe-3.0\n");
  const ProcessResult run = RunFilter("watermark-text=X", dir_.Path("job"));
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("ERROR: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not a ZIP package"), std::string::npos) << run.err;
  ExpectLogLines(run.err);
}

TEST_F(CupsFilter, EndsACancelledJobWithoutOutput) {
  // The scheduler cancels a job with SIGTERM. The filter here is a copy
  // whose module beside it is the test module, which sends the signal
  // while the job runs.
  const std::string program = dir_.Path("xpswatermark");
  std::filesystem::copy_file(XPSWM_CUPS_FILTER, program);
  std::filesystem::copy_file(XPSWM_TEST_MODULE, dir_.Path("libxpswatermark.so"));
  // Gives the copied program owner read, write and execute permission so it can be run.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The environment variable carries the instruction for the test module loaded beside the copy.
  const ProcessResult run = RunFilter("watermark-text=X", XPSWM_SAMPLE, "", {{"XPSWM_TEST_FILTER", "terminate:1"}},
                                      program);
  EXPECT_EQ(run.exitStatus, 5) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("ERROR: the job was cancelled"), std::string::npos) << run.err;
}

// No arguments, four arguments and seven arguments each print only the usage line and exit with 2.
TEST(CupsFilterArguments, OtherThanFiveOrSixAreAUsageError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{XPSWM_CUPS_FILTER}, {XPSWM_CUPS_FILTER, "1", "u", "t", "1"},
        {XPSWM_CUPS_FILTER, "1", "u", "t", "1", "", "f", "extra"}}) {
    const ProcessResult run = RunProcess(arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Usage: xpswatermark job-id user title copies options [file]\n");
  }
}

}  // namespace
