#pragma once
// The exit statuses of xps-watermark, one per way a run can end. The README
// and --help list them.

enum ExitStatus : int {
  kExitSuccess = 0,       // the output was written
  kExitUsage = 2,         // the command line is wrong
  kExitInvalidInput = 3,  // the input package or a ticket file is unreadable or malformed
  kExitJobFailed = 4,     // the filter failed the job or asked the pipeline to stop
  kExitJobCancelled = 5,  // the job was cancelled by an interrupt (SIGINT or SIGTERM)
  kExitJobDeleted = 6,    // the filter deleted the job
  kExitEnvironment = 7,   // the filter module cannot be loaded, or the output cannot be written
};
