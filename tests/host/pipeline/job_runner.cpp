/*
 * Runs a print job in this process and compares ZIP files for the pipeline tests. RunTestJob fills
 * in the paths and a user ticket and lets adjust override them. It then drives Start and Finish on
 * a CPrintJob with a CTestFilter and returns the result along with whether the filter saw
 * shutdown.
 */
#include "tests/host/pipeline/job_runner.h"

#include <gtest/gtest.h>

#include "tests/host/support/test_package.h"

TestJobRun RunTestJob(const std::string& input, const std::string& output, TestFilterScript script,
                      const std::function<void(PrintJobSettings&)>& adjust) {
  PrintJobSettings settings;
  settings.inputPath = input;
  settings.outputPath = output;
  const std::string ticket = MakeTicket("user");
  settings.userTicket = std::make_shared<const std::vector<BYTE>>(ticket.begin(), ticket.end());
  // adjust runs after the defaults are set, so it may replace the paths or the ticket.
  if (adjust) adjust(settings);
  CPrintJob job(settings);
  CComPtr<CTestFilter> filter;
  filter.Attach(new CTestFilter(std::move(script)));
  TestJobRun run;
  EXPECT_EQ(job.Start(filter), S_OK);
  // Finish is called even when Start fails, so a result is always returned.
  run.result = job.Finish();
  run.shutdownReceived = filter->ShutdownReceived();
  return run;
}

std::map<std::string, std::string> ItemsOf(const std::string& zip) {
  std::map<std::string, std::string> items;
  for (ZipEntry& entry : ReadZip(zip)) items.emplace(entry.name, std::move(entry.content));
  return items;
}

void ExpectSameItems(const std::string& input, const std::string& output) {
  const std::vector<ZipEntry> in = ReadZip(input);
  const std::map<std::string, std::string> out = ItemsOf(output);
  // Comparing sizes catches extra output items; the loop finds only missing or changed ones.
  EXPECT_EQ(out.size(), in.size());
  for (const ZipEntry& entry : in) {
    auto found = out.find(entry.name);
    if (found == out.end()) {
      ADD_FAILURE() << entry.name << " is missing from the output";
    } else {
      EXPECT_TRUE(found->second == entry.content) << entry.name << " changed";
    }
  }
}
