/*
 * Copies standard input in 1 MiB chunks into a temporary file whose descriptor the object holds
 * until it is destroyed, and gives a path that reopens that file.
 */
#include "host/cli/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/package/host_error.h"
#include "host/package/temporary_file.h"
#include "host/package/write_all.h"

CSpooledInput::CSpooledInput() : fd_(CreateTemporaryFile(kName)) {
  std::vector<char> chunk(1 << 20);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    // A read cut short by a signal is retried, not reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd_);
      ThrowInvalidInput(std::string(kName) + ": cannot read it: " + std::strerror(error));
    }
    if (got == 0) break;
    if (!WriteAll(fd_, chunk.data(), static_cast<std::size_t>(got))) {
      const int error = errno;
      ::close(fd_);
      ThrowOutputError(std::string(kName) + ": cannot copy it into a temporary file: " + std::strerror(error));
    }
  }
}

CSpooledInput::~CSpooledInput() { ::close(fd_); }

std::string CSpooledInput::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
