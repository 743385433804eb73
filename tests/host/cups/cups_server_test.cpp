// The CUPS filter as CUPS runs it: a private scheduler of the test's own,
// our MIME type and conversion, a queue whose device is our backend script,
// jobs submitted with lp, the delivered file drawn by MuPDF.

#include <gtest/gtest.h>

#include <memory>

#include "tests/host/cups/private_cupsd.h"
#include "tests/host/support/rendering.h"
#include "tests/host/support/test_package.h"

namespace {

// A printer that prints XPS itself, and takes jobs once the watermark
// filter has had them.
constexpr char kPpd[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "XPSTEST.PPD"
*Manufacturer: "Test"
*Product: "(XPS test printer)"
*ModelName: "XPS test printer"
*ShortNickName: "XPS test printer"
*NickName: "XPS test printer"
*PSVersion: "(3010.000) 0"
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-xpsdocument application/vnd.ms-xpsdocument 0 -"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

constexpr int kCompleted = 9;

// The test's fonts, which the filters under the scheduler use too.
std::string FontconfigFile() {
  const char* file = std::getenv("FONTCONFIG_FILE");
  return file ? file : "";
}
constexpr int kStopped = 6;

// A scheduler for each test: CTest runs every test in a process of its
// own, so there is nothing to share, and a scheduler that cannot start
// fails the test instead of skipping it.
class CupsServer : public ::testing::Test {
 protected:
  CupsServer()
      : cupsd_(PrivateCupsdSetup{XPSWM_CUPS_FILTER, XPSWM_MODULE, {XPSWM_MIME_TYPES, XPSWM_MIME_CONVS},
                                 FontconfigFile()}) {
    cupsd_.AddQueue("office", kPpd, {});
    // Named as a user names an XPS file, and without the extension, which
    // leaves the type to the package's content.
    WriteFile(files_.Path("report.xps"), ReadFile(XPSWM_SAMPLE));
    WriteFile(files_.Path("report"), ReadFile(XPSWM_SAMPLE));
  }

  // Submits the sample and waits for it: its delivered file, failing the
  // test when the job did not complete.
  std::string Print(const std::string& queue, const std::vector<std::string>& lpArguments,
                    const std::string& file = "report.xps") {
    const int job = cupsd_.Submit(queue, files_.Path(file), lpArguments);
    const CupsJobEnd end = cupsd_.WaitForJob(job);
    EXPECT_EQ(end.state, kCompleted) << cupsd_.JobLog(job);
    EXPECT_FALSE(end.delivered.empty()) << cupsd_.JobLog(job);
    return end.delivered;
  }

  CPrivateCupsd cupsd_;
  CTempDir files_;
};

TEST_F(CupsServer, StampsAnXpsJobSubmittedWithLp) {
  const std::string delivered = Print("office", {"-o", "watermark-text=CONFIDENTIAL"});
  ASSERT_FALSE(delivered.empty());
  const std::vector<std::string> before = RenderPages(XPSWM_SAMPLE);
  const std::vector<std::string> after = RenderPages(delivered);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t page = 0; page < after.size(); ++page) {
    EXPECT_TRUE(after[page] != before[page]) << "page " << page + 1 << " has no watermark";
  }
  // The queue's default stamps the same mark as the job's option, and the
  // package's content types a job whose name says nothing.
  cupsd_.AddQueue("stamped", kPpd, {"-o", "watermark-text-default=CONFIDENTIAL"});
  const std::string byDefault = Print("stamped", {}, "report");
  ASSERT_FALSE(byDefault.empty());
  EXPECT_TRUE(RenderPages(byDefault) == after) << "the queue's default draws another mark";
}

TEST_F(CupsServer, PassesAJobWithoutWatermarkTextThroughByteForByte) {
  const std::string delivered = Print("office", {"-o", "watermark-size=72"});
  ASSERT_FALSE(delivered.empty());
  EXPECT_TRUE(ReadFile(delivered) == ReadFile(XPSWM_SAMPLE));
}

TEST_F(CupsServer, StopsAJobWhoseWatermarkCannotBeDrawnAsAsked) {
  // Printing it without the mark it asked for would be the worse outcome.
  const int job = cupsd_.Submit("office", files_.Path("report.xps"),
                                 {"-o", "watermark-text=CONFIDENTIAL", "-o", "watermark-size=5000"});
  const CupsJobEnd end = cupsd_.WaitForJob(job);
  EXPECT_EQ(end.state, kStopped);
  // The backend ran beside the filter and saw the job's stream end empty.
  EXPECT_TRUE(end.delivered.empty() || ReadFile(end.delivered).empty());
  EXPECT_NE(cupsd_.JobLog(job).find("option watermark-size needs a whole number from 1 to 1000"),
            std::string::npos)
      << cupsd_.JobLog(job);
}

}  // namespace
