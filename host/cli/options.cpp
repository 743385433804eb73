/*
 * Turns the arguments after the program name into CommandOptions in one pass, then checks how the
 * options combine. Plain flags set booleans, and -j goes through SetJobs. A value option is looked
 * up first in kValueOptions, then among the watermark options, which are stored and checked by the
 * watermark_options code. The first error returns at once, with the options filled so far and the
 * message in error. After the pass, the positional arguments become the batch's inputs, or INPUT
 * and OUTPUT, by the mode chosen.
 */
#include "host/cli/options.h"

#include <algorithm>
#include <charconv>

namespace {

// The jobs a batch may run at once: far more than any machine's
// processors, few enough that a slip of the finger starts no fork storm.
constexpr unsigned kMaxBatchJobs = 256;

// The whole value must be an unsigned decimal. from_chars takes no sign and no leading space, and
// stop != end refuses any tail, so "4x", "-1", "" and a number too big for unsigned all fail, as
// do 0 and 257.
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
  // Stores value; returns the one-line error for a value refused, else "".
  std::string (*store)(CommandOptions&, const std::string&);
};

// A path or a name, taken as given.
template <auto Field>
std::string StoreValue(CommandOptions& options, const std::string& value) {
  // Works through a pointer to member, so one template fills a std::string field such as
  // printerName and a std::optional<std::string> field alike. Repeating the option overwrites the
  // field, so the last one counts.
  options.*Field = value;
  return "";
}

// The field is set only when CheckOptionText returns no message, so a refused --user or --title
// keeps any earlier value.
std::string StoreText(std::optional<std::string>& field, const char* option, const std::string& value) {
  std::string error = CheckOptionText(option, value);
  if (error.empty()) field = value;
  return error;
}

// Each name is matched against the whole name before any '='. A name listed here is never looked
// up among the watermark options.
constexpr ValueOption kValueOptions[] = {
    {"--ticket", StoreValue<&CommandOptions::ticketFile>},
    {"--job-ticket", StoreValue<&CommandOptions::jobTicketFile>},
    {"--printer", StoreValue<&CommandOptions::printerName>},
    {"--filter", StoreValue<&CommandOptions::filterModule>},
    {"--user",
     [](CommandOptions& options, const std::string& value) { return StoreText(options.user, "--user", value); }},
    {"--title",
     [](CommandOptions& options, const std::string& value) { return StoreText(options.title, "--title", value); }},
    {"--output-dir", StoreValue<&CommandOptions::outputDir>},
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" (a standard stream), an empty argument, anything not starting with '-', and every
    // argument after "--" is positional.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    // The "--" itself is dropped, not kept as a positional argument.
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.options.help = true;
    } else if (argument == "--version") {
      parsed.options.version = true;
    } else if (argument == "--dry-run") {
      parsed.options.dryRun = true;
    } else if (argument == "--json") {
      parsed.options.json = true;
    } else if (const bool longJobs = argument == "--jobs" || argument.starts_with("--jobs=");
               longJobs || argument.starts_with("-j")) {
      // -j N, -jN, --jobs N, --jobs=N
      std::string value = argument.substr(longJobs ? std::min<std::size_t>(argument.size(), 7) : 2);
      // The next argument is taken only when nothing followed the option and no '=' was written.
      // "--jobs" (six characters, so min cuts at 6) yields "" and reads on, while "--jobs=" also
      // yields "" but keeps it, so SetJobs refuses it. A -j at the very end also reaches SetJobs
      // empty.
      if (value.empty() && i + 1 < arguments.size() && argument.find('=') == std::string::npos) {
        value = arguments[++i];
      }
      if (parsed.error = SetJobs(parsed.options, value); !parsed.error.empty()) return parsed;
    } else {
      // Everything before the first '=' is the name: "--printer=Office" gives "--printer", and
      // later the value "Office".
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const ValueOption* option = nullptr;
      // The loop does not stop at a match. The table's names are all distinct, so at most one
      // matches.
      for (const ValueOption& candidate : kValueOptions) {
        if (name == candidate.name) option = &candidate;
      }
      const WatermarkOptionName* watermarkOption = option ? nullptr : FindWatermarkOption(name);
      // Any other single-dash option, such as "-x", ends here as unknown.
      if (!option && !watermarkOption) {
        parsed.error = "unknown option " + name;
        return parsed;
      }
      // A watermark option that takes no value is a flag: an "=" after it is refused, and it is
      // stored with an empty value.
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
      // Both "--title=" and an empty next argument end here, before any store function sees the
      // value.
      if (value.empty()) {
        parsed.error = "option " + name + " needs a non-empty value";
        return parsed;
      }
      if (option) {
        if (parsed.error = option->store(parsed.options, value); !parsed.error.empty()) return parsed;
      } else if (parsed.error = SetWatermarkOption(parsed.options.watermark, *watermarkOption, value);
                 !parsed.error.empty()) {
        return parsed;
      }
    }
  }
  // Help and version skip every later check, so "--help" alone, with no INPUT, is a valid command
  // line.
  if (parsed.options.help || parsed.options.version) return parsed;
  if (parsed.error = CheckWatermarkOptions(parsed.options.watermark); !parsed.error.empty()) return parsed;
  if (parsed.options.json && !parsed.options.dryRun) {
    parsed.error = "option --json needs --dry-run";
    return parsed;
  }
  // A batch takes every positional argument as an INPUT, even when an error is returned. The
  // single job's input and output stay empty.
  if (parsed.options.outputDir) {
    if (parsed.options.dryRun) {
      parsed.error = "option --dry-run takes one INPUT, not --output-dir";
    } else if (positional.empty()) {
      parsed.error = "--output-dir needs at least one INPUT";
    }
    parsed.options.inputs = std::move(positional);
    return parsed;
  }
  // Only --output-dir allows -j, so jobs set without it is refused here.
  if (parsed.options.jobs) {
    parsed.error = "option -j needs --output-dir";
    return parsed;
  }
  // A dry run writes nothing, so it needs no OUTPUT.
  const std::size_t least = parsed.options.dryRun ? 1 : 2;
  // Too many is checked before too few. With --dry-run, "a b c" is too many; without it, "a" alone
  // is too few.
  if (positional.size() > 2) {
    parsed.error = "too many arguments";
    return parsed;
  }
  if (positional.size() < least) {
    parsed.error = parsed.options.dryRun ? "INPUT is required" : "INPUT and OUTPUT are required";
    return parsed;
  }
  parsed.options.input = positional[0];
  if (positional.size() == 2) parsed.options.output = positional[1];
  return parsed;
}

// The limits in this text, such as 1 to 256 for -j, are written out here and are not read from
// kMaxBatchJobs or the checks.
std::string HelpText() {
  return R"(Usage: xps-watermark [OPTIONS] INPUT OUTPUT
       xps-watermark --dry-run [--json] [OPTIONS] INPUT [OUTPUT]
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
  --user NAME        the job's user, for {user} (default: the login name)
  --title TITLE      the job's title, for {title} (default: INPUT's name)
  --dry-run          run the job but write no OUTPUT (which may be left
                     out); print what each page's watermark is: the text,
                     the font embedded (subset or whole), size, colour,
                     opacity, angle, and its centre and bounds on the page
                     in 1/96 inch from the top-left corner
  --json             with --dry-run: print it as one JSON document
  --output-dir DIR   stamp every INPUT into DIR/<name of INPUT>, each job on
                     its own; one line on standard error per failed job, and
                     the exit status is the highest of the jobs'
  -j, --jobs N       with --output-dir: jobs run at a time, 1 to 256
                     (default: the number of processors)

Watermark options (any of them writes the settings into the job's print
ticket: the --job-ticket file, else INPUT's own job ticket, else an empty
one; the watermark options replace any watermark the ticket has):
  --text TEXT        the watermark text, at most 1000 characters once its
                     fields are filled; the other watermark options need it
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
  --remove           take out the watermark an earlier run drew, and draw
                     none (without the options above); a new watermark
                     always replaces an earlier one

Fields in TEXT, filled in for each page:
  {page} {pages}     the page's number in the job; the job's page count
  {doc-page} {doc}   the page's number in its document; the document's
  {date} {time}      when the job started, local: YYYY-MM-DD, hh:mm:ss
  {user} {host}      the job's user; this machine's name
  {file} {title}     INPUT's file name ("stdin" for -); the job's title
  {{ }}              a brace
Pages whose filled text is the same share one mark.

Page options:
  --paper PAPER      auto, a3, a4, a5, letter or legal; replaces the ticket's
                     paper and writes the resolution too (600 unless
                     --resolution)
  --orientation ORIENTATION
                     auto, portrait or landscape
  With auto (the default), a ticket's paper and orientation rule (the page's
  own ticket, its document's, then the job's); where no ticket states them,
  each page's mark is placed for the page's own size and turn.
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
