#include "host/cli/options.h"

namespace {

struct ValueOption {
  const char* name;
  void (*store)(CommandOptions&, const std::string&);
};

constexpr ValueOption kValueOptions[] = {
    {"--ticket", [](CommandOptions& options, const std::string& value) { options.ticketFile = value; }},
    {"--job-ticket", [](CommandOptions& options, const std::string& value) { options.jobTicketFile = value; }},
    {"--printer", [](CommandOptions& options, const std::string& value) { options.printerName = value; }},
    {"--filter", [](CommandOptions& options, const std::string& value) { options.filterModule = value; }},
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
    } else {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const ValueOption* option = nullptr;
      for (const ValueOption& candidate : kValueOptions) {
        if (name == candidate.name) option = &candidate;
      }
      if (!option) {
        parsed.error = "unknown option " + name;
        return parsed;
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
      option->store(parsed.options, value);
    }
  }
  if (parsed.options.help || parsed.options.version) return parsed;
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

Runs the XPS package INPUT through the watermark filter as one print job
and writes the result to OUTPUT. OUTPUT appears only when the job succeeds.

Options:
  --ticket FILE      per-user default print ticket (a minimal one is built in)
  --job-ticket FILE  print ticket of the job; replaces the one INPUT carries
  --printer NAME     printer name given to the filter (default: xps-watermark)
  --filter MODULE    filter module to load (default: libxpswatermark.so
                     beside this program)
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
