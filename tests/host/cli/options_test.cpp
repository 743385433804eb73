/*
 * Checks ParseCommandLine, which turns a list of arguments into a ParsedCommandLine holding the
 * filled options and an error string. An empty error marks a successful parse. Each direct test
 * passes argument vectors and asserts on fields of parsed.options. The RefusedCommandLine fixture
 * is instantiated three times, for general arguments, watermark values and batch runs, and
 * compares the whole error text exactly, so any change to a message's wording must be made here as
 * well.
 */
#include "host/cli/options.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

// Options come both as "--name value" pairs and as "--name=value", and may sit before, between or
// after the file names. The two bare arguments fill input and then output, in the order they
// appear.
TEST(CommandLine, TakesEveryOptionInBothSpellings) {
  const ParsedCommandLine parsed = ParseCommandLine(
      {"--ticket", "user.xml", "--job-ticket=job.xml", "in.xps", "--printer=Office", "--filter", "m.so", "out.xps"});
  // ASSERT rather than EXPECT stops the test on a refusal, so the field checks below never run
  // against options that were not filled.
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input, "in.xps");
  EXPECT_EQ(parsed.options.output, "out.xps");
  EXPECT_EQ(parsed.options.ticketFile, "user.xml");
  EXPECT_EQ(parsed.options.jobTicketFile, "job.xml");
  EXPECT_EQ(parsed.options.printerName, "Office");
  EXPECT_EQ(parsed.options.filterModule, "m.so");
}

// After "--" every argument is a file name, even one that starts with dashes, and a lone "-" is a
// name too. With no --printer, the printer name falls back to "xps-watermark". A ticket file that
// was not given converts to false rather than holding an empty string.
TEST(CommandLine, DashesEndTheOptions) {
  const ParsedCommandLine parsed = ParseCommandLine({"--", "--odd name.xps", "-"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input, "--odd name.xps");
  EXPECT_EQ(parsed.options.output, "-");
  EXPECT_EQ(parsed.options.printerName, "xps-watermark");
  EXPECT_FALSE(parsed.options.ticketFile);
}

// One refused argument list. name labels the case, arguments go to ParseCommandLine unchanged, and
// error is the full message expected back.
struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

// One fixture serves all three instantiations below, so every refusal is checked the same way.
class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

// Only the error is compared; options filled before the refusal are not examined.
TEST_P(RefusedCommandLine, SaysWhatIsWrong) {
  EXPECT_EQ(ParseCommandLine(GetParam().arguments).error, GetParam().error);
}

// The file-count messages depend on the mode. A normal run needs both INPUT and OUTPUT and refuses
// a third file. A dry run needs only INPUT and still refuses three files. A value that is present
// but empty, as in "--printer=", gets its own message, distinct from a value that is missing.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    ::testing::Values(RefusedCase{"Nothing", {}, "INPUT and OUTPUT are required"},
                      RefusedCase{"OnlyInput", {"in.xps"}, "INPUT and OUTPUT are required"},
                      RefusedCase{"ThreeFiles", {"a", "b", "c"}, "too many arguments"},
                      RefusedCase{"UnknownOption", {"--colour", "red", "a", "b"}, "unknown option --colour"},
                      RefusedCase{"MissingValue", {"a", "b", "--ticket"}, "option --ticket needs a value"},
                      RefusedCase{"EmptyValue", {"--printer=", "a", "b"}, "option --printer needs a non-empty value"},
                      RefusedCase{"EmptyText", {"--text=", "a", "b"}, "option --text needs a non-empty value"},
                      RefusedCase{"JsonWithoutDryRun", {"--json", "a", "b"}, "option --json needs --dry-run"},
                      RefusedCase{"DryRunWithoutInput", {"--dry-run"}, "INPUT is required"},
                      RefusedCase{"DryRunWithThreeFiles", {"--dry-run", "a", "b", "c"}, "too many arguments"},
                      RefusedCase{"TitleWithAControlCharacter", {"--title", "a\x07", "a", "b"},
                                  "option --title needs UTF-8 text without control characters"}),
    CaseName());

// Watermark values the ticket cannot take, each refused on its own line.
INSTANTIATE_TEST_SUITE_P(
    WatermarkValues, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{"SizeWithUnit", {"--text", "x", "--size", "12pt", "a", "b"},
                    "option --size needs a whole number from 1 to 1000, not \"12pt\""},
        RefusedCase{"SizeZero", {"--text", "x", "--size=0", "a", "b"},
                    "option --size needs a whole number from 1 to 1000, not \"0\""},
        RefusedCase{"AngleBeyondATurn", {"--text", "x", "--angle", "361", "a", "b"},
                    "option --angle needs a whole number from -360 to 360, not \"361\""},
        RefusedCase{"NegativeTransparency", {"--text", "x", "--transparency", "-1", "a", "b"},
                    "option --transparency needs a whole number from 0 to 100, not \"-1\""},
        RefusedCase{"DensityWithPercentSign", {"--text", "x", "--density", "50%", "a", "b"},
                    "option --density needs a whole number from 0 to 100, not \"50%\""},
        RefusedCase{"ColorNotHexadecimal", {"--text", "x", "--color", "GG0000", "a", "b"},
                    "option --color needs six hexadecimal digits RRGGBB, not \"GG0000\""},
        RefusedCase{"ColorTooShort", {"--text", "x", "--color", "#FFF", "a", "b"},
                    "option --color needs six hexadecimal digits RRGGBB, not \"#FFF\""},
        RefusedCase{"ColorWithSign", {"--text", "x", "--color", "+1+2+3", "a", "b"},
                    "option --color needs six hexadecimal digits RRGGBB, not \"+1+2+3\""},
        RefusedCase{"PositionWithOneNumber", {"--text", "x", "--position", "10", "a", "b"},
                    "option --position needs X,Y, two whole numbers from -100 to 100, not \"10\""},
        RefusedCase{"PositionOffThePage", {"--text", "x", "--position", "0,101", "a", "b"},
                    "option --position needs X,Y, two whole numbers from -100 to 100, not \"0,101\""},
        RefusedCase{"PositionWithThreeNumbers", {"--text", "x", "--position", "1,2,3", "a", "b"},
                    "option --position needs X,Y, two whole numbers from -100 to 100, not \"1,2,3\""},
        RefusedCase{"UnknownStyle", {"--text", "x", "--style", "heavy", "a", "b"},
                    "option --style needs one of regular, bold, italic, bolditalic, not \"heavy\""},
        RefusedCase{"UnknownFrame", {"--text", "x", "--frame", "triangle", "a", "b"},
                    "option --frame needs one of none, circle, square, not \"triangle\""},
        RefusedCase{"UnknownPaper", {"--paper", "B5", "a", "b"},
                    "option --paper needs one of auto, a3, a4, a5, letter, legal, not \"B5\""},
        RefusedCase{"UnknownOrientation", {"--orientation", "upright", "a", "b"},
                    "option --orientation needs one of auto, portrait, landscape, not \"upright\""},
        RefusedCase{"OtherResolution", {"--resolution", "300", "a", "b"},
                    "option --resolution needs 600 or 1200, not \"300\""},
        RefusedCase{"TextTooLongForOneGlyphRun", {"--text", std::string(1000, 'a') + "\xC3\xA9", "a", "b"},
                    "option --text takes at most 1000 characters, not 1001"},
        RefusedCase{"TextWithAControlCharacter", {"--text", "a\x01b", "a", "b"},
                    "option --text needs UTF-8 text without control characters"},
        RefusedCase{"FontNotUtf8", {"--text", "x", "--font", "Caf\xE9", "a", "b"},
                    "option --font needs UTF-8 text without control characters"},
        RefusedCase{"UnknownField", {"--text", "{page} of {total}", "a", "b"},
                    "option --text has an unknown field {total}"},
        RefusedCase{"FieldNameInAnotherCase", {"--text", "{Page}", "a", "b"},
                    "option --text has an unknown field {Page}"},
        RefusedCase{"UnclosedField", {"--text", "page {page", "a", "b"},
                    "option --text has a \"{\" without its \"}\" (write \"{{\" for a brace)"},
        RefusedCase{"LoneClosingBrace", {"--text", "a}b", "a", "b"},
                    "option --text has a lone \"}\" (write \"}}\" for a brace)"},
        RefusedCase{"FlagWithAValue", {"--text", "x", "--repeat=yes", "a", "b"}, "option --repeat takes no value"},
        RefusedCase{"WatermarkWithoutText", {"--angle", "30", "a", "b"}, "the watermark options need --text"},
        RefusedCase{"ColorAndDensity", {"--text", "x", "--color", "000000", "--density", "20", "a", "b"},
                    "options --color and --density exclude each other"},
        RefusedCase{"RemoveWithAWatermark", {"--remove", "--text", "x", "a", "b"},
                    "option --remove takes no watermark options"},
        RefusedCase{"RemoveWithAValue", {"--remove=all", "a", "b"}, "option --remove takes no value"}),
    CaseName());

// In the "=" spelling the value is taken whole, even when it looks like an option:
// "--text=--repeat" makes the text "--repeat" and leaves the repeat flag off. Keyword values match
// in any case and are stored in one spelling: "BOLD" becomes "Bold", "LETTER" becomes "Letter",
// and "Square" stays as it is.
TEST(CommandLine, WatermarkOptionsTakeBothSpellingsAndAnyCase) {
  const ParsedCommandLine parsed = ParseCommandLine({"--text=--repeat", "--style", "BOLD", "--first-page-only", "a",
                                                     "--paper=LETTER", "--frame", "Square", "b"});
  ASSERT_EQ(parsed.error, "");
  const WatermarkOptions& watermark = parsed.options.watermark;
  EXPECT_EQ(watermark.text, "--repeat");
  EXPECT_FALSE(watermark.repeat);
  EXPECT_TRUE(watermark.firstPageOnly);
  EXPECT_EQ(watermark.fontStyle, "Bold");
  EXPECT_EQ(watermark.frame, "Square");
  EXPECT_EQ(watermark.paper, "Letter");
  EXPECT_TRUE(watermark.Any());
  EXPECT_EQ(parsed.options.input, "a");
  EXPECT_EQ(parsed.options.output, "b");
  // Page options alone build a ticket without a watermark.
  const ParsedCommandLine page = ParseCommandLine({"--resolution", "1200", "a", "b"});
  ASSERT_EQ(page.error, "");
  // A page option such as --resolution makes Any() true without --text, while watermarkGiven stays
  // false. With no options at all, Any() is false.
  EXPECT_TRUE(page.options.watermark.Any());
  EXPECT_FALSE(page.options.watermark.watermarkGiven);
  EXPECT_FALSE(ParseCommandLine({"a", "b"}).options.watermark.Any());
}

// The limit counts characters, not bytes. Here 1000 copies of the two-byte "\xC3\xA9" pass at 2000
// bytes. In the refused cases, 1000 "a" plus one such pair counts as 1001 and fails.
TEST(CommandLine, TextLimitCountsCharactersNotBytes) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "\xC3\xA9";  // 1000 characters in 2000 bytes
  const ParsedCommandLine parsed = ParseCommandLine({"--text", text, "a", "b"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.watermark.text, text);
}

// Options apply left to right. An "auto" value, in any case, clears an earlier paper or
// orientation instead of storing a value. With both cleared, Any() is false again.
TEST(CommandLine, AutoPaperUndoesAnEarlierPaper) {
  const ParsedCommandLine parsed =
      ParseCommandLine({"--paper", "a4", "--orientation", "landscape", "--paper=AUTO", "--orientation", "auto", "a",
                        "b"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.options.watermark.paper);
  EXPECT_FALSE(parsed.options.watermark.orientation);
  EXPECT_FALSE(parsed.options.watermark.Any());
}

// With --dry-run a single file is enough and output stays empty. A second file still fills output.
// --json is accepted here only because --dry-run is also given; the refused cases show it fails
// alone.
TEST(CommandLine, DryRunTakesOutputOrNone) {
  const ParsedCommandLine alone = ParseCommandLine({"--dry-run", "--json", "--user", "ann", "--title", "Q3", "in.xps"});
  ASSERT_EQ(alone.error, "");
  EXPECT_TRUE(alone.options.dryRun);
  EXPECT_TRUE(alone.options.json);
  EXPECT_EQ(alone.options.input, "in.xps");
  EXPECT_EQ(alone.options.output, "");
  EXPECT_EQ(alone.options.user, "ann");
  EXPECT_EQ(alone.options.title, "Q3");
  EXPECT_EQ(ParseCommandLine({"--dry-run", "in.xps", "out.xps"}).options.output, "out.xps");
}

// --help and -h set help with no files given, and "-h" followed by a stray argument still sets it.
// --version sets version and gives no error, even though INPUT and OUTPUT are absent.
TEST(CommandLine, HelpAndVersionNeedNoFiles) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"-h", "extra"}).options.help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).options.version);
  EXPECT_EQ(ParseCommandLine({"--version"}).error, "");
}

}  // namespace

namespace {

// With --output-dir, every bare argument becomes an entry of inputs, in order, and input stays
// empty. The job count may be written "-j 3", "-j3", "--jobs 3" or "--jobs=3", and options may
// come anywhere among the files.
TEST(CommandLine, OutputDirTakesEveryInputAndJobsInEachSpelling) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--output-dir", "out", "-j", "3", "a.xps", "b.xps", "c.xps"},
        {"-j3", "a.xps", "--output-dir=out", "b.xps", "c.xps"},
        {"--jobs", "3", "--output-dir", "out", "a.xps", "b.xps", "c.xps"},
        {"a.xps", "b.xps", "--jobs=3", "c.xps", "--output-dir", "out"}}) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    // The first argument identifies which of the four orderings failed.
    ASSERT_EQ(parsed.error, "") << arguments[0];
    EXPECT_EQ(parsed.options.outputDir, "out");
    EXPECT_EQ(parsed.options.inputs, (std::vector<std::string>{"a.xps", "b.xps", "c.xps"}));
    EXPECT_EQ(parsed.options.jobs, 3u);
    EXPECT_EQ(parsed.options.input, "");
  }
  // A single input is enough for a batch, and leaving out -j leaves jobs unset rather than filling
  // it with a number.
  const ParsedCommandLine one = ParseCommandLine({"--output-dir", "out", "a.xps"});
  ASSERT_EQ(one.error, "");
  EXPECT_FALSE(one.options.jobs);  // the processors, decided when the batch runs
}

// Jobs range from 1 to 256, so both 0 and 257 fail with the same message. -j is refused without
// --output-dir. A trailing "-j" with nothing after it is reported with the empty value "" in the
// range message, unlike a trailing --ticket, which gets "needs a value".
INSTANTIATE_TEST_SUITE_P(
    Batch, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{"OutputDirWithoutInputs", {"--output-dir", "out"}, "--output-dir needs at least one INPUT"},
        RefusedCase{"JobsWithoutOutputDir", {"-j", "2", "a", "b"}, "option -j needs --output-dir"},
        RefusedCase{"JobsZero", {"-j0", "--output-dir", "out", "a"},
                    "option -j needs a whole number from 1 to 256, not \"0\""},
        RefusedCase{"JobsBeyondTheCeiling", {"--jobs=257", "--output-dir", "out", "a"},
                    "option -j needs a whole number from 1 to 256, not \"257\""},
        RefusedCase{"JobsNotANumber", {"-j", "all", "--output-dir", "out", "a"},
                    "option -j needs a whole number from 1 to 256, not \"all\""},
        RefusedCase{"JobsWithoutValue", {"--output-dir", "out", "a", "-j"},
                    "option -j needs a whole number from 1 to 256, not \"\""}),
    CaseName());

}  // namespace
