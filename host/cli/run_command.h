#pragma once
// Runs one xps-watermark job from parsed options and returns its exit
// status, reporting a failure as one line on standard error.

#include "host/cli/exit_status.h"
#include "host/cli/options.h"

ExitStatus RunCommand(const CommandOptions& options);
