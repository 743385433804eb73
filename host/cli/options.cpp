#include "host/cli/options.h"

#include <algorithm>
#include <charconv>

namespace {

// The jobs a batch may run at once: far more than any machine's
// processors, few enough that a slip of the finger starts no fork storm.
constexpr unsigned kMaxBatchJobs = 256;

std::string SetJobs(CommandOptions& options, const std::string& value) {
  unsigned jobs = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, jobs);
  if (error != std::errc() || stop != end || jobs < 1 || jobs > kMaxBatchJobs) {
    return "option -j needs a whole number from 1 to " + std::to_string(kMaxBatchJobs) + ", not \"" + value + "\"";
  }
  options.jobs = jobs;
  return "";
}

struct ValueOption {
  const char* name;
  void (*store)(CommandOptions&, const std::string&);
};

constexpr ValueOption kValueOptions[] = {
    {"--ticket", [](CommandOptions& options, const std::string& value) { options.ticketFile = value; }},
    {"--job-ticket", [](CommandOptions& options, const std::string& value) { options.jobTicketFile = value; }},
    {"--printer", [](CommandOptions& options, const std::string& value) { options.printerName = value; }},
    {"--filter", [](CommandOptions& options, const std::string& value) { options.filterModule = value; }},
    {"--output-dir", [](CommandOptions& options, const std::string& value) { options.outputDir = value; }},
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.options.help = true;
    } else if (argument == "--version") {
      parsed.options.version = true;
    } else if (const bool longJobs = argument == "--jobs" || argument.starts_with("--jobs=");
               longJobs || argument.starts_with("-j")) {
      // -j N, -jN, --jobs N, --jobs=N
      std::string value = argument.substr(longJobs ? std::min<std::size_t>(argument.size(), 7) : 2);
      if (value.empty() && i + 1 < arguments.size() && argument.find('=') == std::string::npos) {
        value = arguments[++i];
      }
      if (parsed.error = SetJobs(parsed.options, value); !parsed.error.empty()) return parsed;
    } else {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const ValueOption* option = nullptr;
      for (const ValueOption& candidate : kValueOptions) {
        if (name == candidate.name) option = &candidate;
      }
      const WatermarkOptionName* watermarkOption = option ? nullptr : FindWatermarkOption(name);
      if (!option && !watermarkOption) {
        parsed.error = "unknown option " + name;
        return parsed;
      }
      if (watermarkOption && !watermarkOption->takesValue) {
        if (equals != std::string::npos) {
          parsed.error = "option " + name + " takes no value";
          return parsed;
        }
        parsed.error = SetWatermarkOption(parsed.options.watermark, *watermarkOption, "");
        if (!parsed.error.empty()) return parsed;
        continue;
      }
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        parsed.error = "option " + name + " needs a value";
        return parsed;
      }
      if (value.empty()) {
        parsed.error = "option " + name + " needs a non-empty value";
        return parsed;
      }
      if (option) {
        option->store(parsed.options, value);
      } else if (parsed.error = SetWatermarkOption(parsed.options.watermark, *watermarkOption, value);
                 !parsed.error.empty()) {
        return parsed;
      }
    }
  }
  if (parsed.options.help || parsed.options.version) return parsed;
  if (parsed.error = CheckWatermarkOptions(parsed.options.watermark); !parsed.error.empty()) return parsed;
  if (parsed.options.outputDir) {
    if (positional.empty()) parsed.error = "--output-dir needs at least one INPUT";
    parsed.options.inputs = std::move(positional);
    return parsed;
  }
  if (parsed.options.jobs) {
    parsed.error = "option -j needs --output-dir";
    return parsed;
  }
  if (positional.size() != 2) {
    parsed.error = positional.size() < 2 ? "INPUT and OUTPUT are required" : "too many arguments";
    return parsed;
  }
  parsed.options.input = positional[0];
  parsed.options.output = positional[1];
  return parsed;
}

std::string HelpText() {
  return R"(Usage: xps-watermark [OPTIONS] INPUT OUTPUT
       xps-watermark [OPTIONS] --output-dir DIR INPUT...

Runs the XPS package INPUT through the watermark filter as one print job
and writes the result to OUTPUT. OUTPUT appears only when the job succeeds.
"-" as INPUT reads standard input, "-" as OUTPUT writes standard output.
A print ticket may hold at most 4 MiB, a part of INPUT at most 1 GiB.

Options:
  --ticket FILE      per-user default print ticket (a minimal one is built in)
  --job-ticket FILE  print ticket of the job; replaces the one INPUT carries
  --printer NAME     printer name given to the filter (default: xps-watermark)
  --filter MODULE    filter module to load (default: libxpswatermark.so
                     beside this program, else in the library directory)
  --output-dir DIR   stamp every INPUT into DIR/<name of INPUT>, each job on
                     its own; one line on standard error per failed job, and
                     the exit status is the highest of the jobs'
  -j, --jobs N       with --output-dir: jobs run at a time, 1 to 256
                     (default: the number of processors)

Watermark options (any of them writes the settings into the job's print
ticket: the --job-ticket file, else INPUT's own job ticket, else an empty
one; the watermark options replace any watermark the ticket has):
  --text TEXT        the watermark text, at most 1000 characters; the other
                     watermark options need it
  --font FACE        font face name (default: Arial)
  --size POINTS      font size, 1 to 1000 (default: 48)
  --style STYLE      regular, bold, italic or bolditalic (default: regular)
  --color RRGGBB     text colour in hexadecimal (default: 808080)
  --density PERCENT  grey density, 0 to 100, in place of a colour
  --transparency PERCENT
                     0 (opaque) to 100 (invisible) (default: 50)
  --angle DEGREES    counter-clockwise rotation, -360 to 360 (default: 45)
  --position X,Y     place of the centre, -100 to 100 each: 0,0 is the centre
                     of the printable area, 100,100 its top-right corner,
                     -100,-100 its bottom-left corner (default: 0,0)
  --frame FRAME      none, circle or square (default: none)
  --repeat           repeat the watermark across the page
  --first-page-only  mark only the first page of each document

Page options (a ticket without them gets A4, portrait, 600 dpi):
  --paper PAPER      a3, a4, a5, letter or legal; replaces the ticket's paper
                     and writes the resolution too (600 unless --resolution)
  --orientation ORIENTATION
                     portrait or landscape
  --resolution DPI   600 or 1200: the resolution of the paper's dot sizes

  -h, --help         show this help and exit
  --version          show the version and exit

Exit status:
  0  success: OUTPUT was written
  2  usage error
  3  INPUT or a ticket file is unreadable or invalid
  4  the job failed
  5  the job was cancelled (SIGINT or SIGTERM)
  6  the filter deleted the job
  7  the filter module cannot be loaded, or OUTPUT cannot be written
)";
}
