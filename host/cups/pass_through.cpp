/*
 * Copies a job unchanged to standard output in 64 KiB chunks, from a named file or from standard
 * input. The first read or write failure ends the copy and becomes the result, with an exit status
 * that says which side failed.
 */
#include "host/cups/pass_through.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/package/write_all.h"

namespace {

CopyResult Failure(ExitStatus status, const std::string& what) { return {status, what + ": " + std::strerror(errno)}; }

}  // namespace

CopyResult CopyJobToStandardOutput(const std::optional<std::string>& path) {
  const int input = path ? open(path->c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (input < 0) return Failure(kExitInvalidInput, "cannot open " + *path);
  CopyResult result;
  char buffer[65536];
  while (result.error.empty()) {
    const ssize_t length = read(input, buffer, sizeof(buffer));
    // A read interrupted by a signal is tried again rather than taken as the end of the input.
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) result = Failure(kExitInvalidInput, "cannot read " + path.value_or("standard input"));
    if (length <= 0) break;
    if (!WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(length))) {
      result = Failure(kExitEnvironment, "cannot write standard output");
    }
  }
  if (path) close(input);
  return result;
}
