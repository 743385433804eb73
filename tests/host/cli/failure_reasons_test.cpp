// Why a job failed, as the command tells it: one line on standard error
// naming the part, the code with its meaning and the parser's reason, which
// the filter module hands over through the pipeline's property bag; no line
// of any library's own.

#include <gtest/gtest.h>

#include <algorithm>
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

// A text the watermark cannot carry is refused before any job begins.
TEST(TextLimit, IsAUsageErrorNamingTheOption) {
  CTempDir dir;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
  const ProcessResult run = RunCommand({"--text", std::string(65536, 'A'), dir.Path("in.xps"), dir.Path("out.xps")});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err.rfind("xps-watermark: option --text takes at most 1000 characters, not 65536", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
}

// Tickets whose encoding is broken, and one with a text node beyond
// libxml2's bound: libxml2 would print its own lines (a failed encoding
// conversion is reported without a parser context); the command prints
// one line of its own, with the parser's reason where the filter module
// met the ticket.
constexpr char kFramework[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

std::string TicketIn(const std::string& encoding, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<psf:PrintTicket xmlns:psf=\"" + kFramework +
         "\" version=\"1\">" + content + "</psf:PrintTicket>\n";
}

const std::string kBadIso2022Ticket = TicketIn("ISO-2022-JP", "<!-- \x1B$B\xFF\xFF -->");

struct TicketCase {
  const char* name;
  const char* option;  // --ticket or --job-ticket; null: the ticket goes into the package
  std::function<std::string()> ticket;
  int exitStatus;
  const char* line;  // the start of the one line on standard error
};

class BrokenTicket : public ::testing::TestWithParam<TicketCase> {};

TEST_P(BrokenTicket, GetsOneLineOfOurOwn) {
  CTempDir dir;
  const TicketCase& row = GetParam();
  std::vector<std::string> arguments;
  if (row.option) {
    WriteZip(dir.Path("in.xps"), MakeXpsEntries({}));
    WriteFile(dir.Path("t.xml"), row.ticket());
    arguments = {row.option, dir.Path("t.xml")};
  } else {
    XpsShape shape;
    shape.sequenceTicket = true;
    std::vector<ZipEntry> entries = MakeXpsEntries(shape);
    for (ZipEntry& entry : entries) {
      if (entry.name == "Metadata/Sequence_PT.xml") entry.content = row.ticket();
    }
    WriteZip(dir.Path("in.xps"), entries);
  }
  arguments.push_back(dir.Path("in.xps"));
  arguments.push_back(dir.Path("out.xps"));
  const ProcessResult run = RunCommand(arguments);
  EXPECT_EQ(run.exitStatus, row.exitStatus);
  EXPECT_EQ(run.out, "");
  // The command names a ticket file by the path it was given.
  const std::string line = std::string(row.line).rfind("t.xml", 0) == 0 ? dir.Path(row.line) : row.line;
  EXPECT_EQ(run.err.rfind("xps-watermark: " + line, 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tickets, BrokenTicket,
    ::testing::Values(
        TicketCase{"ConversionFailsInTheUserTicket", "--ticket", [] { return kBadIso2022Ticket; }, 3,
                   "t.xml: input conversion failed due to input error, bytes 0xFF 0xFF 0x20 0x2D"},
        TicketCase{"ConversionFailsInTheJobTicket", "--job-ticket", [] { return kBadIso2022Ticket; }, 3,
                   "t.xml: input conversion failed due to input error, bytes 0xFF 0xFF 0x20 0x2D"},
        // libxml2's message spans two lines.
        TicketCase{"NotUtf8", "--ticket", [] { return TicketIn("UTF-8", "<!-- \xFF\xFE -->"); }, 3,
                   "t.xml:2:"},
        // A text node beyond libxml2's bound cannot reach it: the ticket is
        // over the size a ticket may have before it is parsed.
        TicketCase{"HugeTextNodeInTheUserTicket", "--ticket",
                   [] { return TicketIn("UTF-8", "<x>" + std::string(10'000'001, 'a') + "</x>"); }, 3,
                   "t.xml: more than the 4 MiB a print ticket may hold"},
        TicketCase{"ConversionFailsInThePackagesTicket", nullptr, [] { return kBadIso2022Ticket; }, 6,
                   "the filter deleted the job: /FixedDocumentSequence.fdseq: 0x80004005 (unspecified failure): "
                   "the print ticket /Metadata/Sequence_PT.xml does not parse: "
                   "input conversion failed due to input error, bytes 0xFF 0xFF 0x20 0x2D"}),
    CaseName());

}  // namespace
