#pragma once
// The command line of xps-watermark:
//
//   xps-watermark [OPTIONS] INPUT OUTPUT
//   xps-watermark [OPTIONS] --output-dir DIR INPUT...
//     --ticket FILE      the per-user default print ticket (built in otherwise)
//     --job-ticket FILE  the job's print ticket, replacing the one the input has
//     --printer NAME     the printer name the filter is told
//     --filter MODULE    the filter module (the one built beside the command otherwise)
//     --output-dir DIR   a batch: every INPUT to DIR/<its name>
//     -j N, --jobs N     the jobs of a batch run at a time (the processors otherwise)
//     the watermark, paper and resolution options of watermark_options.h
//     --help, --version
//
// An option's value may also follow an "=" ("--printer=Office"); "--" ends
// the options.

#include <optional>
#include <string>
#include <vector>

#include "host/cli/watermark_options.h"

struct CommandOptions {
  std::string input;
  std::string output;
  std::optional<std::string> ticketFile;
  std::optional<std::string> jobTicketFile;
  std::string printerName = "xps-watermark";
  std::optional<std::string> filterModule;
  WatermarkOptions watermark;  // settings written into the job's ticket
  std::optional<std::string> outputDir;  // a batch: inputs holds every INPUT, input and output are empty
  std::vector<std::string> inputs;
  std::optional<unsigned> jobs;
  // The job's user and title for the watermark text's {user} and {title}
  // fields; set by the CUPS filter from its arguments.
  std::optional<std::string> user;
  std::optional<std::string> title;
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  CommandOptions options;
  std::string error;  // empty when the command line is valid
};

// Parses the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string HelpText();
