#pragma once
// Runs a print job in this process with the test filter, for the tests of
// the pipeline host.

#include <functional>
#include <map>
#include <string>

#include "host/pipeline/print_job.h"
#include "tests/host/support/test_filter.h"

struct TestJobRun {
  JobResult result;
  bool shutdownReceived = false;
};

// Runs input through a CTestFilter with script into output; adjust may
// change the settings first (the user ticket is MakeTicket("user")).
TestJobRun RunTestJob(const std::string& input, const std::string& output, TestFilterScript script,
                      const std::function<void(PrintJobSettings&)>& adjust = {});

// The items of a ZIP file by name.
std::map<std::string, std::string> ItemsOf(const std::string& zip);

// Expects output to hold every item of input, with the same bytes, and no other.
void ExpectSameItems(const std::string& input, const std::string& output);
