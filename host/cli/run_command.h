#pragma once
// Runs one xps-watermark job from parsed options and returns its exit
// status. A failure is reported as one line; the command prints it on
// standard error, a CUPS filter and a batch of jobs each in their own way.

#include <functional>
#include <string>

#include "host/cli/exit_status.h"
#include "host/cli/options.h"

// Where the messages of a run go. Both are called on the thread that runs
// the command.
struct JobReport {
  // Why the job did not succeed: one line, control characters already
  // turned into spaces, without a program name. Called at most once.
  std::function<void(const std::string& line)> failure;
  // The pages the filter has finished, each time the count changes while
  // the job runs. May be empty.
  std::function<void(unsigned pages)> progress;
};

// The module is options.filterModule, else the one beside the program
// (DefaultFilterModulePath("")). Failures go to standard error as
// "xps-watermark: LINE", and pages done to a terminal there.
ExitStatus RunCommand(const CommandOptions& options);
ExitStatus RunCommand(const CommandOptions& options, const JobReport& report);
