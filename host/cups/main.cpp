// xpswatermark: the watermark filter as a CUPS filter. CUPS runs it on XPS
// jobs (see packaging/cups/xpswatermark.convs) as
//   xpswatermark job-id user title copies options [file]
// and reads the stamped job from standard output and the log from standard
// error, one "ERROR:", "WARNING:", "INFO:" or "DEBUG:" line at a time. The
// job itself runs exactly as the xps-watermark command runs it: the same
// options, the same pipeline, the same exit statuses (0 success, anything
// else a failed job; SIGTERM, with which CUPS cancels a job, ends it with
// no output). Copies are left to the filters and the printer after it: the
// stamped document is written once.

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/module_location.h"
#include "host/cli/run_command.h"
#include "host/cups/cups_job.h"
#include "host/cups/pass_through.h"

namespace {

void Log(const char* level, const std::string& line) { std::fprintf(stderr, "%s: %s\n", level, line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  // CUPS reads the log as it comes, line by line.
  std::setvbuf(stderr, nullptr, _IOLBF, 0);
  const std::optional<CupsFilterArguments> job =
      ReadCupsFilterArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!job) {
    std::fputs("Usage: xpswatermark job-id user title copies options [file]\n", stderr);
    return kExitUsage;
  }
  CupsJobOptions cups = ReadCupsJobOptions(*job, std::getenv("PRINTER"));
  for (const std::string& warning : cups.warnings) Log("WARNING", warning);
  if (!cups.error.empty()) {
    // A job that asked for a watermark is never printed without it.
    Log("ERROR", cups.error);
    return kExitUsage;
  }
  if (!cups.stamp) {
    Log("DEBUG", "no watermark-text: the job passes through unchanged");
    signal(SIGPIPE, SIG_IGN);
    const CopyResult copied = CopyJobToStandardOutput(job->file);
    if (!copied.error.empty()) Log("ERROR", copied.error);
    return copied.status;
  }
  cups.command.filterModule = DefaultFilterModulePath(XPSWM_LIBRARY_DIR_FROM_PROGRAM);
  Log("DEBUG", "filter module " + *cups.command.filterModule);
  const JobReport report = {
      [](const std::string& line) { Log("ERROR", line); },
      [](unsigned pages) { Log("INFO", std::to_string(pages) + (pages == 1 ? " page" : " pages") + " done"); }};
  return RunCommand(cups.command, report);
}
