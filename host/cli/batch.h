#pragma once
// A batch of jobs: xps-watermark [OPTIONS] --output-dir DIR INPUT...
//
// Every INPUT is a job of its own, written to DIR/<name of INPUT> exactly as
// the single command writes OUTPUT (atomically, nothing on failure). Each job
// runs in a child process of its own with its own filter module instance,
// as a print server runs one filter process per job: the platform layer
// keeps process-wide font state (fontconfig, FreeType, the shaping caches)
// that was built for one job at a time, and a job that crashes or exhausts
// memory then takes no other job with it. At most options.jobs run at once
// (the processors this process may use, by default).
//
// Standard error gets one line per failed job, "xps-watermark: INPUT:
// REASON", and on a terminal one progress line with the jobs and pages
// done. The exit status is the highest of the jobs' statuses (0 when all
// succeeded). An interrupt cancels every running job and starts no new one;
// a second ends the running jobs at once.

#include "host/cli/exit_status.h"
#include "host/cli/options.h"

ExitStatus RunBatch(const CommandOptions& options);
