/*
 * Builds and runs a throwaway CUPS scheduler inside a temporary directory. The constructor lays
 * out the configuration, server-bin, spool, cache, state, log and delivery folders, installs the
 * filter, its module, the system's cups-exec helper, the MIME files and a shell backend, writes
 * both configuration files, spawns cupsd in the foreground and polls its domain socket until it
 * accepts. AddQueue and Submit then run lpadmin and lp with CUPS_SERVER set to that socket.
 * WaitForJob polls the job list over IPP until the job reaches a final or stopped state and then
 * looks for the backend's file, and JobLog filters the error log by the job's tag. The destructor
 * sends SIGTERM and reaps the process.
 */
#include "tests/host/cups/private_cupsd.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/host/support/run_process.h"

// Declared so that posix_spawnp hands cupsd the test's whole environment, which the PassEnv line
// of cupsd.conf then forwards to the filters.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Long enough for a loaded machine running the sanitizer build; a healthy
// run takes well under a second.
constexpr std::chrono::seconds kPatience{60};

// Delivers job N as DIR/N.xps, DIR from the device URI "xpsfile:DIR";
// complete files only, so a file that exists is a whole job. Without
// arguments CUPS asks which devices it finds: none.
constexpr char kBackend[] = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
dir=${DEVICE_URI#xpsfile:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/$1.part" && mv "$dir/$1.part" "$dir/$1.xps"
)";

// Turns a failed setup step into an exception, which gtest reports as a failure of the test whose
// fixture is being built.
void Check(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

// Overwrites any earlier copy, then sets the mode explicitly rather than keeping the source file's
// mode.
void Install(const std::string& from, const std::string& to, fs::perms mode) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, mode);
}

// Mode 0755: read and search rights for group and others, so cupsd's unprivileged filter user can
// enter the folders and read the files.
constexpr fs::perms kReadableByAll = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;

// Keeps only the first line of the output, which drops the trailing newline that would otherwise
// end up inside the helper's path.
std::string ServerBinOfSystem() {
  const ProcessResult run = RunProcess({"cups-config", "--serverbin"});
  Check(run.exitStatus == 0, "cups-config --serverbin failed: " + run.err);
  return run.out.substr(0, run.out.find('\n'));
}

// Probes by connecting once and closing at once; a missing socket or one nobody listens on gives
// false. If socket() itself fails, connect on -1 fails too, so the answer is still false.
bool Accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the buffer, so the zero left by value-initialization always
  // terminates the path; the constructor has already checked that it fits.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

// The scheduler and lpadmin live in sbin, which a user's PATH may lack.
std::string AdministrationProgram(const std::string& name) {
  // Falls back to the bare name when /usr/sbin has no executable of that name, leaving the lookup
  // to the PATH search.
  const std::string inSbin = "/usr/sbin/" + name;
  return access(inSbin.c_str(), X_OK) == 0 ? inSbin : name;
}

// Waits a little without spinning: the scheduler works in its own process.
void Pause() { poll(nullptr, 0, 20); }

}  // namespace

CPrivateCupsd::CPrivateCupsd(const PrivateCupsdSetup& setup) {
  const std::string root = root_.Root();
  socket_ = root + "/cups.sock";
  // The socket path and its terminating zero must fit in sun_path, hence the strict comparison.
  Check(socket_.size() < sizeof(sockaddr_un{}.sun_path), "the temporary directory's path is too long for a socket");
  // conf becomes ServerRoot and bin becomes ServerBin, with filter, backend and daemon beneath it
  // as cupsd looks for them; out is the folder the backend delivers into.
  for (const char* folder : {"conf", "bin", "bin/filter", "bin/backend", "bin/daemon", "spool", "spool/tmp", "cache",
                             "state", "log", "out"}) {
    fs::create_directories(root + "/" + folder);
    // Set explicitly because create_directories applies the process umask, which may leave the
    // folders unreadable to others.
    fs::permissions(root + "/" + folder, kReadableByAll);
  }
  // The filters run as the scheduler's unprivileged user when it is root.
  fs::permissions(root, kReadableByAll);

  Install(setup.filterProgram, root + "/bin/filter/xpswatermark", kReadableByAll);
  Install(setup.filterModule, root + "/bin/filter/libxpswatermark.so", kReadableByAll);
  // The scheduler starts every filter and backend through its helper.
  Install(ServerBinOfSystem() + "/daemon/cups-exec", root + "/bin/daemon/cups-exec", kReadableByAll);
  WriteFile(root + "/bin/backend/xpsfile", kBackend);
  fs::permissions(root + "/bin/backend/xpsfile", fs::perms::owner_all);
  for (const std::string& mime : setup.mimeFiles) {
    // Each MIME file keeps its own file name inside conf, at mode 0644, so cupsd reads it as one
    // of its type or conversion files.
    Install(mime, root + "/conf/" + fs::path(mime).filename().string(), fs::perms::owner_read |
                                                                           fs::perms::owner_write |
                                                                           fs::perms::group_read |
                                                                           fs::perms::others_read);
  }

  // Points every directory and log cupsd would otherwise take from the system into the temporary
  // tree.
  WriteFile(root + "/conf/cups-files.conf",
            "ServerRoot " + root + "/conf\nServerBin " + root + "/bin\nRequestRoot " + root +
                "/spool\nTempDir " + root + "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root +
                "/state\nAccessLog " + root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " +
                root + "/log/page_log\nPrintcap " + root + "/printcap\nServerKeychain " + root +
                "/ssl\nFileDevice No\n");
  // Every operation is open to every local client: the socket sits in a
  // directory of the test's own.
  WriteFile(root + "/conf/cupsd.conf",
            "Listen " + socket_ + "\nLogLevel debug\nMaxLogSize 0\nBrowsing No\nWebInterface No\n"
            "DefaultAuthType None\nPassEnv ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS\n" +
                (setup.fontconfigFile.empty() ? "" : "SetEnv FONTCONFIG_FILE " + setup.fontconfigFile + "\n") +
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");

  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and the later kill and
  // waitpid reach it; -c and -s name the two files just written.
  std::vector<std::string> arguments = {AdministrationProgram("cupsd"), "-f", "-c", root + "/conf/cupsd.conf", "-s",
                                        root + "/conf/cups-files.conf"};
  std::vector<char*> argv;
  // The pointers refer into arguments, which therefore must stay alive until the spawn has
  // returned.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = root + "/log/cupsd.out";
  // Standard output goes to cupsd.out and standard error is duplicated onto it; the open must come
  // before the dup2 so the duplicate refers to that file.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // posix_spawnp returns the error number itself rather than setting errno, which is why strerror
  // takes spawned.
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Check(spawned == 0, std::string("cannot start cupsd: ") + std::strerror(spawned));

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Each round checks the socket first, then whether cupsd has already exited (for example on a
  // bad configuration, reported with its output and error log), then the deadline, pausing 20 ms
  // between rounds.
  while (!Accepts(socket_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd ended at start: " + ReadFile(output) + ReadFile(root + "/log/error_log"));
    }
    Check(std::chrono::steady_clock::now() < deadline, "cupsd does not listen: " + ReadFile(output));
    Pause();
  }
}

CPrivateCupsd::~CPrivateCupsd() {
  // pid_ is -1 when no scheduler process was started or it has already been reaped.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Retries only when a signal interrupts the wait; any other error ends the loop.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::vector<std::pair<std::string, std::string>> CPrivateCupsd::ClientEnvironment() const {
  // CUPS clients take a socket path in CUPS_SERVER, so lp and lpadmin reach only this scheduler.
  return {{"CUPS_SERVER", socket_}};
}

void CPrivateCupsd::AddQueue(const std::string& name, const std::string& ppd,
                             const std::vector<std::string>& lpadminOptions) {
  const std::string ppdPath = root_.Path(name + ".ppd");
  WriteFile(ppdPath, ppd);
  // -E enables the queue and lets it accept jobs; the device URI xpsfile:<root>/out is what the
  // backend strips its prefix from to find the delivery folder. Extra options are appended after
  // these.
  std::vector<std::string> arguments = {
      AdministrationProgram("lpadmin"), "-p", name, "-E", "-v", "xpsfile:" + root_.Path("out"), "-P", ppdPath};
  arguments.insert(arguments.end(), lpadminOptions.begin(), lpadminOptions.end());
  const ProcessResult run = RunProcess(arguments, ClientEnvironment());
  Check(run.exitStatus == 0, "lpadmin failed: " + run.err);
}

int CPrivateCupsd::Submit(const std::string& queue, const std::string& file,
                          const std::vector<std::string>& lpArguments) {
  std::vector<std::string> arguments = {"lp", "-d", queue};
  arguments.insert(arguments.end(), lpArguments.begin(), lpArguments.end());
  arguments.push_back(file);
  const ProcessResult run = RunProcess(arguments, ClientEnvironment());
  // "request id is QUEUE-N (1 file(s))"
  const std::string marker = "request id is " + queue + "-";
  // For output such as "request id is office-12 (1 file(s))", the text after the marker starts
  // with "12 (", and stoi stops at the space, giving 12.
  const std::size_t place = run.out.find(marker);
  Check(run.exitStatus == 0 && place != std::string::npos, "lp failed: " + run.out + run.err);
  return std::stoi(run.out.substr(place + marker.size()));
}

CupsJobEnd CPrivateCupsd::WaitForJob(int job) {
  // Connects through the domain socket path with port 0, never encrypting, blocking, with a 5000
  // ms timeout.
  http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  Check(http != nullptr, "cannot connect to cupsd");
  CupsJobEnd end;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The loop ends as soon as a state is recorded or the deadline passes; on a timeout state stays
  // 0.
  while (end.state == 0 && std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) {
      // Only states from stopped (6) upward count, so pending, held and processing jobs keep the
      // loop waiting.
      if (jobs[i].id == job && jobs[i].state >= IPP_JSTATE_STOPPED) end.state = jobs[i].state;
    }
    // The list is fetched anew each round, so it is freed each round too.
    cupsFreeJobs(count, jobs);
    if (end.state == 0) Pause();
  }
  httpClose(http);
  const std::string delivered = root_.Path("out/" + std::to_string(job) + ".xps");
  // delivered stays empty unless the file exists; because the backend renames only whole files
  // into place, an existing file is a complete job.
  if (fs::exists(delivered)) end.delivered = delivered;
  return end;
}

std::string CPrivateCupsd::JobLog(int job) const {
  std::istringstream log(ReadFile(root_.Path("log/error_log")));
  // The closing bracket keeps job 1's tag "[Job 1]" from matching lines tagged "[Job 12]".
  const std::string tag = "[Job " + std::to_string(job) + "]";
  std::string lines;
  for (std::string line; std::getline(log, line);) {
    // Collects every matching line in log order, each ending in a newline.
    if (line.find(tag) != std::string::npos) lines += line + "\n";
  }
  return lines;
}
