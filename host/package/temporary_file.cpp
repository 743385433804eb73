/*
 * Creates scratch files with no name in the file system: O_TMPFILE where the folder's file system
 * supports it, otherwise a mkostemp file that is unlinked straight after it is created.
 */
#include "host/package/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/package/host_error.h"

int CreateUnnamedFile(const std::string& folder) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int CreateTemporaryFile(const std::string& purpose) {
  const char* configured = std::getenv("TMPDIR");
  const std::string folder = configured && *configured ? configured : "/tmp";
  int fd = CreateUnnamedFile(folder);
  // Only these errno values lead to the named fallback; any other failure, such as a missing
  // folder, goes straight to the error.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string pattern = folder + "/xps-watermark.XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) ThrowOutputError(purpose + ": cannot create a temporary file in " + folder + ": " + std::strerror(errno));
  return fd;
}
