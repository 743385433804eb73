/*
 * Decides from OUTPUT's kind where the package is built. It is built either in a file later
 * renamed onto OUTPUT, or in a temporary file later copied into a special file or standard output.
 * Callers write through OpenBuildFile and then call Commit, which puts the package in place and
 * discards, or Discard alone. Discard also runs from the destructor and after a failed
 * constructor.
 */
#include "host/package/output_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "host/package/host_error.h"
#include "host/package/temporary_file.h"
#include "host/package/write_all.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path that is likely free: "path.XXXXXX.part".
std::string PartName(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = path + ".";
  // Each character is one of the 62 letters and digits; sizeof counts the terminating NUL, hence
  // the - 1.
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof(kLetters) - 1)];
  return name + ".part";
}

}  // namespace

void EndWaitingReader(const std::string& path) noexcept {
  struct stat status{};
  // Only an existing FIFO is touched; "-", a missing path or any other kind of file returns at
  // once.
  if (path == "-" || ::stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  // Without a reader the open fails at once (ENXIO) instead of waiting.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

COutputDestination::COutputDestination(const std::string& path)
    : path_(path), name_(path == "-" ? "standard output" : path) {
  try {
    struct stat status{};
    if (path == "-") {
      // A private duplicate keeps the real standard output for the package, after which descriptor
      // 1 is pointed at standard error.
      target_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      if (target_ < 0) Fail("cannot write to it: " + std::string(std::strerror(errno)));
      standardOutput_ = true;
      // Nothing but the package may reach standard output.
      std::fflush(stdout);
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
    } else if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      Fail("it is a directory");
    } else if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      // Without O_CREAT or O_TRUNC the special file is opened as it is; for a FIFO this blocks
      // until a reader comes.
      target_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (target_ < 0) Fail("cannot open it for writing: " + std::string(std::strerror(errno)));
    }
    if (target_ >= 0) {
      build_ = CreateTemporaryFile(name_);
      return;
    }
    // Only a regular file or a name not yet taken reaches here. The build file goes in OUTPUT's
    // folder so that the final rename stays within one file system.
    build_ = CreateUnnamedFile(FolderOf(path));
    // These errnos mean no unnamed file could be made there. mkostemps then creates a named file,
    // with the 5 keeping the ".part" suffix out of the characters it replaces.
    if (build_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      std::string pattern = path + ".XXXXXX.part";
      build_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
      if (build_ >= 0) buildPath_ = pattern;
    }
    if (build_ < 0) Fail("cannot create a file beside it: " + std::string(std::strerror(errno)));
  } catch (...) {
    // A destructor does not run for a constructor that throws, so the descriptors taken so far are
    // released here.
    Discard();
    throw;
  }
}

COutputDestination::~COutputDestination() { Discard(); }

void COutputDestination::Fail(const std::string& what) const { ThrowOutputError(name_ + ": " + what); }

int COutputDestination::OpenBuildFile() const {
  const int fd = ::fcntl(build_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) Fail("cannot write the package: " + std::string(std::strerror(errno)));
  return fd;
}

void COutputDestination::Commit() {
  if (target_ >= 0) {
    CopyToTarget();
  } else {
    CommitRegular();
  }
  Discard();
}

void COutputDestination::CommitRegular() {
  if (::fsync(build_) != 0) Fail("cannot flush: " + std::string(std::strerror(errno)));
  if (buildPath_.empty()) {
    // A link cannot replace a file, a rename can: the unnamed file gets a
    // name of its own beside OUTPUT first.
    const std::string self = "/proc/self/fd/" + std::to_string(build_);
    // A random name that is already taken (EEXIST) is tried again. After attempt 16, seventeen
    // tries in all, or on any other error, it fails.
    for (int attempt = 0; buildPath_.empty(); ++attempt) {
      const std::string name = PartName(path_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        buildPath_ = name;
      } else if (errno != EEXIST || attempt == 16) {
        Fail("cannot put the output in place: " + std::string(std::strerror(errno)));
      }
    }
  } else {
    // mkstemps made the file private; the output gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(build_, 0666 & ~mask) != 0) Fail("cannot put the output in place: " + std::string(std::strerror(errno)));
  }
  if (::rename(buildPath_.c_str(), path_.c_str()) != 0) {
    Fail("cannot put the output in place: " + std::string(std::strerror(errno)));
  }
  // After the rename the name belongs to OUTPUT, so Discard must not unlink it.
  buildPath_.clear();
}

void COutputDestination::CopyToTarget() {
  std::vector<char> chunk(1 << 20);
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(build_, chunk.data(), chunk.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read the package back: " + std::string(std::strerror(errno)));
    if (got == 0) return;
    if (!WriteAll(target_, chunk.data(), static_cast<std::size_t>(got))) {
      Fail("cannot write: " + std::string(std::strerror(errno)));
    }
    offset += got;
  }
}

void COutputDestination::Discard() noexcept {
  if (!buildPath_.empty()) ::unlink(buildPath_.c_str());
  buildPath_.clear();
  if (build_ >= 0) ::close(build_);
  build_ = -1;
  if (standardOutput_) {
    ::dup2(target_, STDOUT_FILENO);
    standardOutput_ = false;
  }
  if (target_ >= 0) ::close(target_);
  target_ = -1;
}
