#include "host/cli/options.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

TEST(CommandLine, TakesEveryOptionInBothSpellings) {
  const ParsedCommandLine parsed = ParseCommandLine(
      {"--ticket", "user.xml", "--job-ticket=job.xml", "in.xps", "--printer=Office", "--filter", "m.so", "out.xps"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input, "in.xps");
  EXPECT_EQ(parsed.options.output, "out.xps");
  EXPECT_EQ(parsed.options.ticketFile, "user.xml");
  EXPECT_EQ(parsed.options.jobTicketFile, "job.xml");
  EXPECT_EQ(parsed.options.printerName, "Office");
  EXPECT_EQ(parsed.options.filterModule, "m.so");
}

TEST(CommandLine, DashesEndTheOptions) {
  const ParsedCommandLine parsed = ParseCommandLine({"--", "--odd name.xps", "-"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input, "--odd name.xps");
  EXPECT_EQ(parsed.options.output, "-");
  EXPECT_EQ(parsed.options.printerName, "xps-watermark");
  EXPECT_FALSE(parsed.options.ticketFile);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, SaysWhatIsWrong) {
  EXPECT_EQ(ParseCommandLine(GetParam().arguments).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    ::testing::Values(RefusedCase{"Nothing", {}, "INPUT and OUTPUT are required"},
                      RefusedCase{"OnlyInput", {"in.xps"}, "INPUT and OUTPUT are required"},
                      RefusedCase{"ThreeFiles", {"a", "b", "c"}, "too many arguments"},
                      RefusedCase{"UnknownOption", {"--colour", "red", "a", "b"}, "unknown option --colour"},
                      RefusedCase{"MissingValue", {"a", "b", "--ticket"}, "option --ticket needs a value"},
                      RefusedCase{"EmptyValue", {"--printer=", "a", "b"}, "option --printer needs a non-empty value"}),
    CaseName());

TEST(CommandLine, HelpAndVersionNeedNoFiles) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"-h", "extra"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).options.version);
  EXPECT_EQ(ParseCommandLine({"--version"}).error, "");
}

}  // namespace
