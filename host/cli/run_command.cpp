#include "host/cli/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "host/cli/dry_run.h"
#include "host/cli/job_outline.h"
#include "host/cli/page_tickets.h"
#include "host/cli/progress_line.h"
#include "host/cli/module_location.h"
#include "host/cli/standard_input.h"
#include "host/cli/ticket_builder.h"
#include "host/cli/tickets.h"
#include "host/package/output_destination.h"
#include "host/pipeline/filter_module.h"
#include "host/pipeline/print_job.h"

namespace {

// One line, whatever the message holds: a parser's message may span lines,
// and text from a package or a filter module must not drive the terminal or
// a log reader.
std::string OneLine(std::string message) {
  for (char& c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return message;
}

ExitStatus StatusOf(const CHostError& error) {
  switch (error.Kind()) {
    case HostErrorKind::kInvalidInput: return kExitInvalidInput;
    case HostErrorKind::kUsage: return kExitJobFailed;
    case HostErrorKind::kOutput:
    case HostErrorKind::kModule: return kExitEnvironment;
  }
  return kExitJobFailed;
}

ExitStatus StatusOf(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::kSucceeded: return kExitSuccess;
    case JobOutcome::kInvalidInput: return kExitInvalidInput;
    case JobOutcome::kFailed: return kExitJobFailed;
    case JobOutcome::kCancelled: return kExitJobCancelled;
    case JobOutcome::kDeleted: return kExitJobDeleted;
    case JobOutcome::kOutputError: return kExitEnvironment;
  }
  return kExitJobFailed;
}

// Whether INPUT and OUTPUT are one regular file, which the job would
// replace while it reads it; "-" stands for the standard stream.
bool SameFile(const std::string& input, const std::string& output) {
  struct stat first{}, second{};
  const bool inputFound = input == "-" ? fstat(STDIN_FILENO, &first) == 0 : stat(input.c_str(), &first) == 0;
  const bool outputFound = output == "-" ? fstat(STDOUT_FILENO, &second) == 0 : stat(output.c_str(), &second) == 0;
  return inputFound && outputFound && S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Interrupts are taken as requests to cancel the job: they are blocked in
// every thread (the filter's thread inherits the mask) and collected by the
// thread that waits for the job.
sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Waits for the run, cancelling it at the first interrupt. A second
// interrupt gives up on the job at once (its temporary output removed) and
// ends the program by that signal.
void WatchJob(CPrintJob& job, const sigset_t& signals, const JobReport& report) {
  unsigned pagesShown = 0;
  auto showProgress = [&] {
    const unsigned pages = job.PagesDone();
    if (report.progress && pages != pagesShown) report.progress(pages);
    pagesShown = pages;
  };
  bool cancelled = false;
  const timespec poll = {0, 0};
  while (!job.WaitFor(std::chrono::milliseconds(100))) {
    showProgress();
    const int signal = sigtimedwait(&signals, nullptr, &poll);
    if (signal <= 0) continue;
    if (cancelled) {
      job.Abandon();
      ::signal(signal, SIG_DFL);
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      raise(signal);
    }
    cancelled = true;
    job.Cancel();
  }
  showProgress();
  // An interrupt that came as the run ended still cancels the job.
  if (!cancelled && sigtimedwait(&signals, nullptr, &poll) > 0) job.Cancel();
}

// The ticket the command's settings are written into: the --job-ticket
// file, else the input's own sequence ticket, else an empty ticket; and
// where it comes from, for messages.
std::pair<std::shared_ptr<const std::vector<BYTE>>, std::string> BaseTicket(const CommandOptions& options,
                                                                            const PrintJobSettings& settings) {
  if (options.jobTicketFile) return {ReadTicketFile(*options.jobTicketFile), *options.jobTicketFile};
  if (SequenceTicket own = ReadSequenceTicket(settings.inputPath, settings.inputName); own.content) {
    return {std::move(own.content), settings.inputName + ": " + own.partName};
  }
  return {DefaultUserTicket(), "the empty print ticket"};
}

// Writes the job's ticket, with the command's settings written in, into
// settings, and the page tickets the job needs beside it (see
// page_tickets.h). Returns the usage error of a text too long once its
// fields are filled, else "".
std::string PlanTickets(const CommandOptions& options, PrintJobSettings& settings) {
  const auto [base, where] = BaseTicket(options, settings);
  const CarriedSettings carried = SettingsCarriedBy(*base, where);
  // A job ticket given as it is goes as it is, unless it asks for a
  // watermark without saying on what page.
  if (!options.watermark.Any() && (!carried.watermark || (carried.paper && carried.orientation))) {
    settings.jobTicket = base;
    return "";
  }
  PageTicketPlan plan;
  plan.paperFromPages = !options.watermark.paper && !carried.paper;
  plan.orientationFromPages = !options.watermark.orientation && !carried.orientation;
  plan.dotsPerInch = JobResolution(options.watermark);

  std::string unused;
  const std::optional<CTextTemplate> text =
      options.watermark.text ? CTextTemplate::Parse(*options.watermark.text, unused) : std::nullopt;
  const JobOutline outline = ReadJobOutline(settings.inputPath, settings.inputName,
                                            plan.paperFromPages || plan.orientationFromPages,
                                            text && text->Uses(TextField::kPages));
  if (outline.firstPage) plan.jobFrame = FrameOfExtent(*outline.firstPage);

  WatermarkOptions watermark = options.watermark;
  if (text) {
    plan.values = CollectFieldValues(options.input, options.user, options.title);
    plan.values.pages = outline.pages;
    plan.jobText = plan.values.Fill(*text, PagePlace());
    // The longest a page number can be written stands in for every page.
    const unsigned widest = 4294967295u;
    if (std::string error = CheckWatermarkText(plan.values.Fill(*text, {widest, widest, widest})); !error.empty()) {
      return error + " once its fields are filled";
    }
    if (text->VariesByPage()) plan.text = text;
    watermark.text = plan.jobText;
  }
  settings.jobTicket = BuildJobTicket(*base, where, watermark, plan.jobFrame);
  if (plan.Needed()) settings.pageTickets = std::make_shared<CCommandPageTickets>(std::move(plan));
  return "";
}

// Where a dry run's job writes its package, to be read back and described:
// a private folder of the temporary folder, removed with what it holds.
class CScratchPackage {
 public:
  CScratchPackage() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/xps-watermark-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      throw CHostError(HostErrorKind::kOutput, E_FAIL,
                       "cannot make a folder for the dry run in " + pattern.substr(0, pattern.rfind('/')) + ": " +
                           std::strerror(errno));
    }
    folder_ = pattern;
  }
  ~CScratchPackage() {
    unlink(Path().c_str());
    rmdir(folder_.c_str());
  }
  CScratchPackage(const CScratchPackage&) = delete;
  CScratchPackage& operator=(const CScratchPackage&) = delete;
  std::string Path() const { return folder_ + "/dry-run.xps"; }

 private:
  std::string folder_;
};

ExitStatus RunJob(const CommandOptions& options, PrintJobSettings settings, const JobReport& report) {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A reader of OUTPUT that goes away is a write error to report, not a
  // signal to die of.
  signal(SIGPIPE, SIG_IGN);
  // The module outlives the job, which may hold its filter until the end.
  CFilterModule module(options.filterModule.value_or(DefaultFilterModulePath("")));
  CPrintJob job(std::move(settings));
  CComPtr<IPrintPipelineFilter> filter;
  if (const HRESULT hr = module.CreateFilter(CLSID_XpsWatermarkFilter, &filter); FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(hr));
    report.failure(OneLine(module.Path() + " gives no watermark filter (" + code + ")"));
    return kExitEnvironment;
  }
  if (SUCCEEDED(job.Start(filter))) WatchJob(job, signals, report);
  filter.Release();
  const JobResult result = job.Finish();
  if (result.outcome != JobOutcome::kSucceeded) report.failure(OneLine(result.message));
  return StatusOf(result.outcome);
}

ExitStatus RunAndReport(const CommandOptions& options, const JobReport& report) {
  // A dry run writes no OUTPUT, so it cannot harm INPUT.
  const bool sameFile =
      (options.input == options.output && options.input != "-") || SameFile(options.input, options.output);
  if (!options.dryRun && sameFile) {
    report.failure("OUTPUT must not be INPUT: the input is never changed");
    return kExitUsage;
  }
  // A closed standard stream would be taken by the next file opened.
  const bool inputClosed = options.input == "-" && fcntl(STDIN_FILENO, F_GETFD) < 0;
  const bool outputClosed = (options.output == "-" || options.dryRun) && fcntl(STDOUT_FILENO, F_GETFD) < 0;
  if (inputClosed || outputClosed) {
    report.failure(inputClosed ? "standard input is closed" : "standard output is closed");
    return inputClosed ? kExitInvalidInput : kExitEnvironment;
  }
  try {
    PrintJobSettings settings;
    settings.inputPath = settings.inputName = options.input;
    std::optional<CSpooledInput> spooledInput;
    if (options.input == "-") {
      settings.inputPath = spooledInput.emplace().Path();
      settings.inputName = CSpooledInput::kName;
    }
    std::optional<CScratchPackage> scratch;
    settings.outputPath = options.dryRun ? scratch.emplace().Path() : options.output;
    settings.printerName = options.printerName;
    settings.jobId = options.jobId;
    settings.userTicket = options.ticketFile ? ReadTicketFile(*options.ticketFile) : DefaultUserTicket();
    if (options.watermark.Any() || options.jobTicketFile) {
      if (const std::string error = PlanTickets(options, settings); !error.empty()) {
        report.failure(OneLine(error + " (see xps-watermark --help)"));
        return kExitUsage;
      }
    }
    const std::string inputPath = settings.inputPath;
    const std::string inputName = settings.inputName;
    const ExitStatus status = RunJob(options, std::move(settings), report);
    if (status != kExitSuccess || !scratch) return status;
    const nlohmann::json description = DescribeMarks(scratch->Path(), inputPath, inputName);
    const std::string text = options.json ? description.dump(2) + "\n" : MarksAsText(description);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      report.failure(std::string("cannot write the description: ") + std::strerror(errno));
      return kExitEnvironment;
    }
    return kExitSuccess;
  } catch (const CHostError& error) {
    report.failure(OneLine(error.what()));
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    report.failure("out of memory");
    return kExitEnvironment;
  }
}

}  // namespace

ExitStatus RunCommand(const CommandOptions& options) {
  CProgressLine progress;
  const JobReport report = {[&](const std::string& line) {
                              progress.End();
                              std::fprintf(stderr, "xps-watermark: %s\n", line.c_str());
                            },
                            [&](unsigned pages) { progress.Show(CountOf(pages, "page") + " done"); }};
  return RunCommand(options, report);
}

ExitStatus RunCommand(const CommandOptions& options, const JobReport& report) {
  const ExitStatus status = RunAndReport(options, report);
  if (status != kExitSuccess && !options.dryRun) EndWaitingReader(options.output);
  return status;
}
