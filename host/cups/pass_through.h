#pragma once
// A job without a watermark goes to the next filter byte for byte: it is
// not opened, so nothing of it can change.

#include <optional>
#include <string>

#include "host/cli/exit_status.h"

struct CopyResult {
  ExitStatus status = kExitSuccess;  // the command's status for the same failure
  std::string error;                 // why it failed; "" on success
};

// Copies the file at path (standard input when absent) to standard output.
CopyResult CopyJobToStandardOutput(const std::optional<std::string>& path);
