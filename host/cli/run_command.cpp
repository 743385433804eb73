#include "host/cli/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "host/cli/module_location.h"
#include "host/cli/standard_input.h"
#include "host/cli/ticket_builder.h"
#include "host/cli/tickets.h"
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

// Pages done, on one line of a terminal that the next report overwrites.
class CProgress {
 public:
  CProgress() : enabled_(isatty(STDERR_FILENO) == 1) {}
  ~CProgress() { End(); }
  void Show(unsigned pages) {
    if (!enabled_ || (shown_ && pages == last_)) return;
    std::fprintf(stderr, "\rxps-watermark: %u page%s done", pages, pages == 1 ? "" : "s");
    std::fflush(stderr);
    shown_ = true;
    last_ = pages;
  }
  // Ends the progress line, so that what follows starts a line of its own.
  void End() {
    if (shown_) std::fputc('\n', stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  unsigned last_ = 0;
};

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

// The job's ticket with the command's settings written in, starting from
// the --job-ticket file, else the input's own sequence ticket, else an empty
// ticket.
std::shared_ptr<const std::vector<BYTE>> BuildCommandTicket(const CommandOptions& options,
                                                            const PrintJobSettings& settings) {
  if (options.jobTicketFile) {
    return BuildJobTicket(*ReadTicketFile(*options.jobTicketFile), *options.jobTicketFile, options.watermark);
  }
  if (const SequenceTicket own = ReadSequenceTicket(settings.inputPath, settings.inputName); own.content) {
    return BuildJobTicket(*own.content, settings.inputName + ": " + own.partName, options.watermark);
  }
  return BuildJobTicket(*DefaultUserTicket(), "the empty print ticket", options.watermark);
}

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

}  // namespace

ExitStatus RunCommand(const CommandOptions& options) {
  CProgress progress;
  const JobReport report = {[&](const std::string& line) {
                              progress.End();
                              std::fprintf(stderr, "xps-watermark: %s\n", line.c_str());
                            },
                            [&](unsigned pages) { progress.Show(pages); }};
  return RunCommand(options, report);
}

ExitStatus RunCommand(const CommandOptions& options, const JobReport& report) {
  if ((options.input == options.output && options.input != "-") || SameFile(options.input, options.output)) {
    report.failure("OUTPUT must not be INPUT: the input is never changed");
    return kExitUsage;
  }
  // A closed standard stream would be taken by the next file opened.
  const bool inputClosed = options.input == "-" && fcntl(STDIN_FILENO, F_GETFD) < 0;
  const bool outputClosed = options.output == "-" && fcntl(STDOUT_FILENO, F_GETFD) < 0;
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
    settings.outputPath = options.output;
    settings.printerName = options.printerName;
    settings.userTicket = options.ticketFile ? ReadTicketFile(*options.ticketFile) : DefaultUserTicket();
    if (options.watermark.Any()) {
      settings.jobTicket = BuildCommandTicket(options, settings);
    } else if (options.jobTicketFile) {
      settings.jobTicket = ReadTicketFile(*options.jobTicketFile);
    }
    return RunJob(options, std::move(settings), report);
  } catch (const CHostError& error) {
    report.failure(OneLine(error.what()));
    return StatusOf(error);
  } catch (const std::bad_alloc&) {
    report.failure("out of memory");
    return kExitEnvironment;
  }
}
