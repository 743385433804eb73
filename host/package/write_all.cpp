/*
 * Loops over write until the whole block is written, retrying when a signal interrupts it.
 */
#include "host/package/write_all.h"

#include <unistd.h>

#include <cerrno>

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Without this, a write of zero bytes would loop for ever; ENOSPC gives callers an errno to
      // report.
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}
