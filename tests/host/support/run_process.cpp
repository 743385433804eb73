/*
 * Starts a program with posix_spawnp, with its standard output and standard error each sent into
 * its own pipe. It collects both pipes until they close, then waits for the program and records
 * how it ended. The environment is this process's own with the given settings appended. Standard
 * input is opened from a file only when one is named.
 */
#include "tests/host/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// Owns the two ends of a pipe; close releases them.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    // O_CLOEXEC keeps the child from inheriting the pipe ends; the dup2 actions give it only the
    // write ends, as its output and error.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) close(end);
    }
  }
  void CloseWriteEnd() {
    // If the parent kept its copy of the write end open, it would never read end of file, and
    // Drain would not return.
    close(ends[1]);
    ends[1] = -1;
  }
};

// Reads both pipes until both are closed, so neither can fill up.
void Drain(Pipe& out, Pipe& err, ProcessResult& result) {
  pollfd fds[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // End of file or a read error stops the watch on that pipe; poll ignores a negative
        // descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::string& standardInput) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  // The settings follow the inherited variables rather than replacing any of them.
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // Copied because argv needs non-const char pointers into strings that outlive the spawn.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.ends[1], STDERR_FILENO);
  if (!standardInput.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, standardInput.c_str(), O_RDONLY, 0);
  }
  pid_t pid = 0;
  // posix_spawnp returns an error number rather than setting errno, hence the strerror of spawned.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(spawned));
  out.CloseWriteEnd();
  err.CloseWriteEnd();

  ProcessResult result;
  Drain(out, err, result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // When a signal ended the program, exitStatus stays -1 and signal is set instead.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
