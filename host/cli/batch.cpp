#include "host/cli/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/cli/progress_line.h"
#include "host/cli/run_command.h"
#include "host/package/write_all.h"

namespace {

// What a job's process tells the batch, one line a message on a pipe:
// "P<pages>" as pages get done, "F<reason>" once if the job fails.
constexpr char kPagesMessage = 'P';
constexpr char kFailureMessage = 'F';

struct BatchJob {
  std::string input;
  std::string output;
};

struct RunningJob {
  const BatchJob* job = nullptr;
  pid_t pid = -1;
  int pipe = -1;          // read end; -1 once the job's process closed it
  std::string received;   // an unfinished message
  unsigned pages = 0;
  std::string failure;
};

void PrintLine(const std::string& line) { std::fprintf(stderr, "xps-watermark: %s\n", line.c_str()); }

// The jobs: every INPUT to DIR/<its name>. Empty, with the reason in error,
// when two inputs would be written to one file or one cannot be named.
std::vector<BatchJob> PlanJobs(const CommandOptions& options, std::string& error) {
  std::vector<BatchJob> jobs;
  std::map<std::string, std::string> inputOfName;
  for (const std::string& input : options.inputs) {
    const std::string name = input.substr(input.rfind('/') + 1);
    if (input == "-" || name.empty() || name == "." || name == "..") {
      error = "\"" + input + "\" cannot be an INPUT of --output-dir: it names no file to write";
      return {};
    }
    if (const auto [place, added] = inputOfName.emplace(name, input); !added) {
      error = "INPUTs " + place->second + " and " + input + " would both be written to " + *options.outputDir + "/" +
              name;
      return {};
    }
    jobs.push_back({input, *options.outputDir + "/" + name});
  }
  return jobs;
}

unsigned DefaultJobCount() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// One message to the batch; a batch that is gone no longer listens.
void SendMessage(int pipe, const std::string& message) { WriteAll(pipe, message.data(), message.size()); }

// The job's process: the single command's run, its messages sent to the
// batch. Never returns.
[[noreturn]] void RunJobProcess(const CommandOptions& batchOptions, const BatchJob& job, int pipe, pid_t batch) {
  // Its own process group: an interrupt typed at the terminal reaches the
  // batch alone, which passes it on once, so a job never takes one Ctrl-C
  // for two. A batch that ends without passing anything on (killed) cancels
  // its jobs all the same.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != batch) kill(getpid(), SIGTERM);
  CommandOptions options = batchOptions;
  options.outputDir.reset();
  options.inputs.clear();
  options.input = job.input;
  options.output = job.output;
  const JobReport report = {
      [&](const std::string& line) { SendMessage(pipe, kFailureMessage + line + "\n"); },
      [&](unsigned pages) { SendMessage(pipe, kPagesMessage + std::to_string(pages) + "\n"); }};
  const ExitStatus status = RunCommand(options, report);
  _exit(status);
}

class CBatch {
 public:
  CBatch(const CommandOptions& options, std::vector<BatchJob> jobs)
      : options_(options), jobs_(std::move(jobs)) {}

  ExitStatus Run(const sigset_t& interrupts) {
    const unsigned parallel = options_.jobs.value_or(DefaultJobCount());
    std::size_t next = 0;
    while (next < jobs_.size() || !running_.empty()) {
      while (interrupts_ == 0 && next < jobs_.size() && running_.size() < parallel) Start(jobs_[next++]);
      if (running_.empty()) break;  // interrupted before the rest started
      Wait();
      Interrupts(interrupts);
      progress_.Show(std::to_string(done_) + " of " + std::to_string(jobs_.size()) + " jobs done, " +
                     CountOf(pagesOfEnded_ + PagesRunning(), "page") + " done");
    }
    progress_.End();
    if (interrupts_ > 0 && next < jobs_.size()) {
      worst_ = std::max(worst_, kExitJobCancelled);
      const std::size_t left = jobs_.size() - next;
      PrintLine("interrupted: " + std::to_string(left) + (left == 1 ? " job was" : " jobs were") + " not started");
    }
    if (interrupts_ > 1) {
      signal(lastInterrupt_, SIG_DFL);
      pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
      raise(lastInterrupt_);
    }
    return worst_;
  }

 private:
  void Start(const BatchJob& job) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      Failed(job, std::string("cannot start the job: ") + std::strerror(errno), kExitEnvironment);
      return;
    }
    std::fflush(stderr);
    const pid_t batch = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      for (const RunningJob& other : running_) close(other.pipe);
      RunJobProcess(options_, job, ends[1], batch);
    }
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      Failed(job, std::string("cannot start the job: ") + std::strerror(errno), kExitEnvironment);
      return;
    }
    running_.push_back({&job, pid, ends[0], "", 0, ""});
  }

  // Waits a little for any job to say something or end, and takes in what
  // it said; a job whose pipe is closed has ended and is collected.
  void Wait() {
    std::vector<pollfd> fds;
    for (const RunningJob& running : running_) fds.push_back({running.pipe, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0) Read(running_[i]);
    }
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->pipe >= 0) {
        ++it;
        continue;
      }
      Collect(*it);
      it = running_.erase(it);
    }
  }

  void Read(RunningJob& running) {
    char buffer[4096];
    const ssize_t length = read(running.pipe, buffer, sizeof(buffer));
    if (length < 0 && errno == EINTR) return;
    if (length <= 0) {
      close(running.pipe);
      running.pipe = -1;
      return;
    }
    running.received.append(buffer, static_cast<std::size_t>(length));
    for (std::size_t end; (end = running.received.find('\n')) != std::string::npos;) {
      const std::string message = running.received.substr(0, end);
      running.received.erase(0, end + 1);
      if (message.empty()) continue;
      if (message[0] == kPagesMessage) {
        running.pages = static_cast<unsigned>(std::strtoul(message.c_str() + 1, nullptr, 10));
      }
      if (message[0] == kFailureMessage) running.failure = message.substr(1);
    }
  }

  void Collect(const RunningJob& running) {
    int waitStatus = 0;
    while (waitpid(running.pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    pagesOfEnded_ += running.pages;
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == kExitSuccess) {
      ++done_;
      return;
    }
    if (WIFEXITED(waitStatus)) {
      Failed(*running.job, running.failure.empty() ? "the job failed" : running.failure,
             static_cast<ExitStatus>(WEXITSTATUS(waitStatus)));
      return;
    }
    const int signal = WTERMSIG(waitStatus);
    const bool interrupted = signal == SIGINT || signal == SIGTERM;
    Failed(*running.job, std::string(interrupted ? "the job was cancelled" : "the job's process died") + " (" +
                             strsignal(signal) + ")",
           interrupted ? kExitJobCancelled : kExitJobFailed);
  }

  void Failed(const BatchJob& job, std::string reason, ExitStatus status) {
    ++done_;
    worst_ = std::max(worst_, status);
    // Messages about the input itself already start with its name.
    if (reason.starts_with(job.input + ": ")) reason.erase(0, job.input.size() + 2);
    progress_.End();
    PrintLine(job.input + ": " + reason);
  }

  // Passes each interrupt on to the running jobs: the first cancels them,
  // a second ends them at once (each job's own rule).
  void Interrupts(const sigset_t& interrupts) {
    const timespec poll = {0, 0};
    for (int signal; (signal = sigtimedwait(&interrupts, nullptr, &poll)) > 0;) {
      ++interrupts_;
      lastInterrupt_ = signal;
      for (const RunningJob& running : running_) kill(running.pid, signal);
    }
  }

  unsigned long PagesRunning() const {
    unsigned long pages = 0;
    for (const RunningJob& running : running_) pages += running.pages;
    return pages;
  }

  const CommandOptions& options_;
  const std::vector<BatchJob> jobs_;
  std::vector<RunningJob> running_;
  CProgressLine progress_;
  std::size_t done_ = 0;
  unsigned long pagesOfEnded_ = 0;
  ExitStatus worst_ = kExitSuccess;
  int interrupts_ = 0;
  int lastInterrupt_ = 0;
};

}  // namespace

ExitStatus RunBatch(const CommandOptions& options) {
  std::string error;
  std::vector<BatchJob> jobs = PlanJobs(options, error);
  if (!error.empty()) {
    PrintLine(error);
    return kExitUsage;
  }
  struct stat directory{};
  if (stat(options.outputDir->c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) {
    PrintLine(*options.outputDir + " is not a directory");
    return kExitEnvironment;
  }
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  return CBatch(options, std::move(jobs)).Run(interrupts);
}
