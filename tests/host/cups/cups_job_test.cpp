// A CUPS job's arguments and options onto the command's options, parsed
// by libcups as the scheduler writes them.

#include "host/cups/cups_job.h"

#include <gtest/gtest.h>

namespace {

// Job "7" for one copy with no file, so each test changes only the option string or the one field
// it is about.
CupsFilterArguments Job(const std::string& options) { return {"7", "alice", "Quarterly report", "1", options, {}}; }

TEST(CupsJob, ReadsFiveOrSixArguments) {
  // Five arguments mean the job arrives on standard input, so file stays empty; a sixth names the
  // spool file.
  const auto onInput = ReadCupsFilterArguments({"7", "alice", "Quarterly report", "2", "a=b"});
  ASSERT_TRUE(onInput);
  EXPECT_EQ(onInput->user, "alice");
  EXPECT_EQ(onInput->title, "Quarterly report");
  EXPECT_FALSE(onInput->file);
  const auto inFile = ReadCupsFilterArguments({"7", "alice", "t", "1", "", "/spool/d00007-001"});
  ASSERT_TRUE(inFile);
  EXPECT_EQ(inFile->file, "/spool/d00007-001");
  // Four or seven arguments are refused outright rather than padded or cut.
  EXPECT_FALSE(ReadCupsFilterArguments({"7", "alice", "t", "1"}));
  EXPECT_FALSE(ReadCupsFilterArguments({"7", "alice", "t", "1", "", "f", "g"}));
}

TEST(CupsJob, GivesTheCommandTheJobsFileUserTitleNumberAndPrinter) {
  CupsFilterArguments job = Job("watermark-text=X");
  job.file = "/spool/d00007-001";
  // The second argument becomes the printer name, and the output always goes to standard output,
  // "-".
  const CupsJobOptions options = ReadCupsJobOptions(job, "office");
  EXPECT_EQ(options.command.input, "/spool/d00007-001");
  EXPECT_EQ(options.command.output, "-");
  EXPECT_EQ(options.command.printerName, "office");
  EXPECT_EQ(options.command.user, "alice");
  EXPECT_EQ(options.command.title, "Quarterly report");
  EXPECT_EQ(options.command.jobId, 7u);
  // Each of these falls back to job 1: empty, zero, negative, trailing characters, and a value far
  // too large to hold.
  for (const char* notANumber : {"", "0", "-3", "7x", "99999999999"}) {
    CupsFilterArguments odd = Job("");
    odd.jobId = notANumber;
    EXPECT_EQ(ReadCupsJobOptions(odd, nullptr).command.jobId, 1u) << notANumber;
  }
  // Without a file the input is standard input, and without a printer name the command uses
  // "xps-watermark".
  EXPECT_EQ(ReadCupsJobOptions(Job(""), nullptr).command.input, "-");
  EXPECT_EQ(ReadCupsJobOptions(Job(""), nullptr).command.printerName, "xps-watermark");
}

TEST(CupsJob, ParsesTheOptionsAsTheSchedulerWritesThem) {
  // Quoted and escaped values, flags alone, other filters' options between.
  const CupsJobOptions options = ReadCupsJobOptions(
      Job("number-up=1 watermark-text='TOP SECRET' watermark-font=DejaVu\\ Sans watermark-size=30 "
          "watermark-color=C00000 watermark-transparency=20 watermark-angle=-30 watermark-position=20,-40 "
          "watermark-frame=circle watermark-repeat job-uuid=urn:uuid:1 watermark-first-page-only=yes"),
      nullptr);
  // No error, and stamp is set because watermark-text is present.
  ASSERT_EQ(options.error, "");
  ASSERT_TRUE(options.stamp);
  const WatermarkOptions& watermark = options.command.watermark;
  EXPECT_EQ(watermark.text, "TOP SECRET");
  EXPECT_EQ(watermark.fontName, "DejaVu Sans");
  EXPECT_EQ(watermark.fontSize, 30);
  // The hexadecimal "C00000" is split into three bytes: red 0xC0, green 0, blue 0.
  EXPECT_EQ(watermark.color, (std::array<int, 3>{0xC0, 0, 0}));
  EXPECT_EQ(watermark.transparency, 20);
  EXPECT_EQ(watermark.angle, -30);
  // "20,-40" splits at the comma into x 20 and y -40; negative offsets are accepted.
  EXPECT_EQ(watermark.position, (std::array<int, 2>{20, -40}));
  // "circle" comes back as "Circle", so the frame name is given one fixed spelling.
  EXPECT_EQ(watermark.frame, "Circle");
  EXPECT_TRUE(watermark.repeat);
  EXPECT_TRUE(watermark.firstPageOnly);
  // number-up and job-uuid belong to other filters and add no warnings.
  EXPECT_TRUE(options.warnings.empty());
}

TEST(CupsJob, TakesAFlagThatIsOffAsNotGiven) {
  // Three ways of switching a flag off: the "no" prefix, "false", and "OFF" in capitals, so the
  // value is matched without regard to case.
  for (const char* options : {"watermark-text=X nowatermark-repeat", "watermark-text=X watermark-repeat=false",
                              "watermark-text=X watermark-repeat=OFF"}) {
    const CupsJobOptions parsed = ReadCupsJobOptions(Job(options), nullptr);
    EXPECT_EQ(parsed.error, "") << options;
    EXPECT_FALSE(parsed.command.watermark.repeat) << options;
  }
}

TEST(CupsJob, WithoutTextAsksForNoWatermarkWhateverElseIsSet) {
  // Size and repeat are given, yet without text nothing is stamped and the watermark options
  // report nothing set.
  const CupsJobOptions options = ReadCupsJobOptions(Job("watermark-size=30 watermark-repeat"), nullptr);
  EXPECT_EQ(options.error, "");
  EXPECT_FALSE(options.stamp);
  EXPECT_FALSE(options.command.watermark.Any());
}

}  // namespace
