/*
 * Turns the arguments CUPS gives a filter into the command's options. Libcups splits the job
 * options string, and each name in the table is routed to the setter of its paired command option,
 * so values and limits match the command line. Error messages are reworded with the job option's
 * name. Parsing stops at the first refused value, and the options are checked together and stored
 * only when a text was given.
 */
#include "host/cups/cups_job.h"

#include <cups/cups.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/package/ascii.h"

namespace {

// Each job option and the command option whose value rules it shares.
struct CupsWatermarkOption {
  const char* cupsName;
  const char* commandName;
};

// Only these job options are read; any other name starting with the prefix below draws a warning,
// and names without it are skipped silently.
constexpr CupsWatermarkOption kOptions[] = {
    {"watermark-text", "--text"},
    {"watermark-font", "--font"},
    {"watermark-size", "--size"},
    {"watermark-color", "--color"},
    {"watermark-transparency", "--transparency"},
    {"watermark-angle", "--angle"},
    {"watermark-position", "--position"},
    {"watermark-frame", "--frame"},
    {"watermark-repeat", "--repeat"},
    {"watermark-first-page-only", "--first-page-only"},
};

constexpr std::string_view kOurPrefix = "watermark-";

// The options libcups parsed, freed with their array.
struct CupsOptions {
  int count = 0;
  cups_option_t* options = nullptr;
  ~CupsOptions() { cupsFreeOptions(count, options); }
};

// A flag's value as CUPS writes one: "flag" alone arrives as "true",
// "noflag" as "false"; IPP booleans and lpoptions also give yes/no, on/off.
std::optional<bool> ParseFlag(const std::string& value) {
  for (const char* yes : {"true", "yes", "on"}) {
    if (EqualsIgnoringAsciiCase(value, yes)) return true;
  }
  for (const char* no : {"false", "no", "off"}) {
    if (EqualsIgnoringAsciiCase(value, no)) return false;
  }
  return std::nullopt;
}

// The command's message about its option, told with the job option's name.
std::string InCupsTerms(std::string message, const CupsWatermarkOption& option) {
  const std::size_t place = message.find(option.commandName);
  // Only the first occurrence is replaced: "option --size needs ..." becomes "option
  // watermark-size needs ...".
  if (place != std::string::npos) message.replace(place, std::strlen(option.commandName), option.cupsName);
  return message;
}

// Records one job option; the error when its value is refused.
std::string SetOption(WatermarkOptions& watermark, const CupsWatermarkOption& option, const std::string& value) {
  // Every commandName in the table is one FindWatermarkOption knows, so name is not null here.
  const WatermarkOptionName* name = FindWatermarkOption(option.commandName);
  if (name->takesValue) {
    // Refused here for every option that takes a value, text and font included, which the
    // command's own text check would accept empty.
    if (value.empty()) return std::string("option ") + option.cupsName + " needs a non-empty value";
    return InCupsTerms(SetWatermarkOption(watermark, *name, value), option);
  }
  const std::optional<bool> flag = ParseFlag(value);
  if (!flag) return std::string("option ") + option.cupsName + " needs true or false, not \"" + value + "\"";
  // A false flag records nothing, so a job option can turn a flag on but never turn off one set
  // earlier.
  return *flag ? InCupsTerms(SetWatermarkOption(watermark, *name, ""), option) : "";
}

}  // namespace

std::optional<CupsFilterArguments> ReadCupsFilterArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 5 && arguments.size() != 6) return std::nullopt;
  CupsFilterArguments job{arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], std::nullopt};
  if (arguments.size() == 6) job.file = arguments[5];
  return job;
}

CupsJobOptions ReadCupsJobOptions(const CupsFilterArguments& job, const char* printer) {
  CupsJobOptions result;
  CommandOptions& command = result.command;
  command.input = job.file.value_or("-");
  command.output = "-";
  if (printer && *printer) command.printerName = printer;
  ApplyCupsJobIdentity(job, command);

  CupsOptions parsed;
  // Starting from a count of zero and no array, libcups allocates the array that the destructor of
  // parsed frees on every return.
  parsed.count = cupsParseOptions(job.options.c_str(), 0, &parsed.options);
  WatermarkOptions watermark;
  for (int i = 0; i < parsed.count; ++i) {
    const std::string name = parsed.options[i].name;
    const std::string value = parsed.options[i].value ? parsed.options[i].value : "";
    const CupsWatermarkOption* option = nullptr;
    for (const CupsWatermarkOption& candidate : kOptions) {
      if (name == candidate.cupsName) option = &candidate;
    }
    if (!option) {
      if (name.starts_with(kOurPrefix)) result.warnings.push_back("unknown option " + name + " ignored");
      continue;
    }
    // A refused value ends parsing even for a job without watermark-text, so a malformed watermark
    // option fails the job.
    if (result.error = SetOption(watermark, *option, value); !result.error.empty()) return result;
  }
  result.stamp = watermark.text.has_value();
  // Without a text the other options are parsed but dropped, and command.watermark stays unset.
  if (!result.stamp) return result;
  if (result.error = CheckWatermarkOptions(watermark); !result.error.empty()) return result;
  command.watermark = std::move(watermark);
  return result;
}

void ApplyCupsJobIdentity(const CupsFilterArguments& job, CommandOptions& options) {
  options.user = job.user;
  options.title = job.title;
  // The scheduler numbers jobs from 1; anything else keeps the command's.
  unsigned id = 0;
  const char* end = job.jobId.data() + job.jobId.size();
  // The whole string must be a positive number: "42" gives 42, while "0", "-3" and "7a" leave the
  // command's job id as it was.
  if (const auto [stop, error] = std::from_chars(job.jobId.data(), end, id);
      error == std::errc() && stop == end && id > 0) {
    options.jobId = id;
  }
}
