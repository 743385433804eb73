#pragma once
// The command line of xps-watermark:
//
//   xps-watermark [OPTIONS] INPUT OUTPUT
//   xps-watermark --dry-run [--json] [OPTIONS] INPUT [OUTPUT]
//   xps-watermark [OPTIONS] --output-dir DIR INPUT...
//     --ticket FILE      the per-user default print ticket (built in otherwise)
//     --job-ticket FILE  the job's print ticket, replacing the one the input has
//     --printer NAME     the printer name the filter is told
//     --filter MODULE    the filter module (the one built beside the command otherwise)
//     --user NAME        the job's user, for the text's {user} (the login name otherwise)
//     --title TITLE      the job's title, for the text's {title} (INPUT's name otherwise)
//     --dry-run          describe each page's watermark instead of writing OUTPUT
//     --json             the description as one JSON document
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
  // The job's user and title for the text's fields; unset: the login name
  // and INPUT's base name. Plain values, so that a caller other than the
  // command line (the CUPS filter) can set them.
  std::optional<std::string> user;
  std::optional<std::string> title;
  // The job's number in its print system, which the filter is told; the
  // command runs job 1.
  unsigned jobId = 1;
  bool dryRun = false;  // OUTPUT is then not written, and may be empty
  bool json = false;    // the dry run's description in JSON
  std::optional<std::string> outputDir;  // a batch: inputs holds every INPUT, input and output are empty
  std::vector<std::string> inputs;
  std::optional<unsigned> jobs;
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
