#pragma once
// A job as CUPS hands it to the xpswatermark filter, turned into the
// command's options.
//
// CUPS runs a filter as
//   xpswatermark job-id user title copies options [file]
// with the job in file, or on standard input when there is none, and takes
// the result from standard output. The options argument holds the job's
// options and the queue's defaults ("name=value name2='a value' flag ...");
// the watermark options among them are
//   watermark-text, watermark-font, watermark-size, watermark-color,
//   watermark-transparency, watermark-angle, watermark-position,
//   watermark-frame, watermark-repeat, watermark-first-page-only
// with the values and limits of the command's --text, --font, ... options.
// Every other option belongs to other filters and is left alone.

#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"

struct CupsFilterArguments {
  std::string jobId;
  std::string user;
  std::string title;
  std::string copies;
  std::string options;
  std::optional<std::string> file;  // absent: the job is on standard input
};

// The arguments after the program name; nullopt when their count is not
// five or six.
std::optional<CupsFilterArguments> ReadCupsFilterArguments(const std::vector<std::string>& arguments);

struct CupsJobOptions {
  // INPUT the job's file or "-", OUTPUT "-", the printer and the watermark.
  CommandOptions command;
  // Whether the job asks for a watermark at all: without watermark-text it
  // passes through unchanged, whatever the other watermark options say (a
  // queue may set a style by default for the jobs that bring a text).
  bool stamp = false;
  std::vector<std::string> warnings;  // options that look like ours but are not
  std::string error;  // a value the command would refuse, naming the option; "" when none
};

// The job's options parsed with libcups. printer is the queue's name
// (PRINTER in the filter's environment), null when unknown.
CupsJobOptions ReadCupsJobOptions(const CupsFilterArguments& job, const char* printer);

// Gives the command what the job says about itself besides its options:
// the submitting user and the title, for the watermark text's fields, and
// the job's number, which the filter is told.
void ApplyCupsJobIdentity(const CupsFilterArguments& job, CommandOptions& options);
