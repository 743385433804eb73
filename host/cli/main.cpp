// xps-watermark: runs an XPS package through the watermark filter module as
// one print job and writes the resulting package; with --output-dir, many
// packages as a batch of jobs.

#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/batch.h"
#include "host/cli/module_location.h"
#include "host/cli/options.h"
#include "host/cli/run_command.h"

int main(int argc, char** argv) {
  ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "xps-watermark: %s (see xps-watermark --help)\n", parsed.error.c_str());
    return kExitUsage;
  }
  if (parsed.options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitSuccess;
  }
  if (parsed.options.version) {
    std::printf("xps-watermark %s\n", XPSWM_VERSION);
    return kExitSuccess;
  }
  if (!parsed.options.filterModule) {
    parsed.options.filterModule = DefaultFilterModulePath(XPSWM_LIBRARY_DIR_FROM_PROGRAM);
  }
  return parsed.options.outputDir ? RunBatch(parsed.options) : RunCommand(parsed.options);
}
