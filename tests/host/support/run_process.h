#pragma once
// Runs a program to its end, for the end-to-end tests: its exit status and
// what it wrote on standard output and standard error.

#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  int exitStatus = -1;  // -1 when it ended by a signal
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Runs arguments[0] (looked up on PATH) with the environment of this process
// plus environment's settings, and standard input read from the file
// standardInput (this process's own when empty).
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment = {},
                         const std::string& standardInput = {});
