// Why a job failed, as the command tells it: one line on standard error
// naming the part, the code with its meaning and the parser's reason, which
// the filter module hands over through the pipeline's property bag; no line
// of any library's own.

#include <gtest/gtest.h>

#include <functional>

#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"
#include "tests/support/case_name.h"

namespace {

ProcessResult RunCommand(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), XPSWM_COMMAND);
  return RunProcess(arguments);
}

// The test package with the first page's markup edited.
void WriteWithFirstPage(const std::string& path, const std::function<void(std::string&)>& edit) {
  std::vector<ZipEntry> entries = MakeXpsEntries({});
  for (ZipEntry& entry : entries) {
    if (entry.name == "Documents/1/Pages/1.fpage") edit(entry.content);
  }
  WriteZip(path, entries);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The whole of standard error: exactly this line.
void ExpectOnlyLine(const ProcessResult& run, const std::string& line) {
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "xps-watermark: " + line + "\n");
}

struct BrokenPageCase {
  const char* name;
  std::function<void(std::string&)> breakPage;
  const char* reason;  // after the part and the code
};

class BrokenPage : public ::testing::TestWithParam<BrokenPageCase> {};

TEST_P(BrokenPage, EndsTheJobWithTheParsersReason) {
  CTempDir dir;
  WriteWithFirstPage(dir.Path("in.xps"), GetParam().breakPage);
  const ProcessResult run = RunCommand({"--text", "DRAFT", dir.Path("in.xps"), dir.Path("out.xps")});
  EXPECT_EQ(run.exitStatus, 6);
  ExpectOnlyLine(run, std::string("the filter deleted the job: /Documents/1/Pages/1.fpage: 0xA00C0001 "
                                  "(the markup is not well-formed XML): ") +
                          GetParam().reason);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BrokenPage,
    ::testing::Values(
        BrokenPageCase{"NotWellFormed", [](std::string& page) { Replace(page, "  <Path ", "  <Path bad=1 "); },
                       "not well-formed (invalid token) at line 2, column 13"},
        BrokenPageCase{"BrokenUtf8",
                       [](std::string& page) { Replace(page, "xml:lang=\"en-US\">", "xml:lang=\"en-US\">\xC3("); },
                       "not well-formed (invalid token) at line 1, column 104"},
        BrokenPageCase{"UnknownEncoding",
                       [](std::string& page) { page = "<?xml version=\"1.0\" encoding=\"bogus\"?>" + page; },
                       "unknown encoding at line 1, column 31"},
        BrokenPageCase{"UndeclaredPrefix", [](std::string& page) { Replace(page, "  <Path ", "  <x:Path "); },
                       "unbound prefix at line 2, column 3"}),
    CaseName());

}  // namespace
