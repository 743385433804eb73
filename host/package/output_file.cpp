/*
 * Buffers a package's bytes up to 1 MiB before writing them to a descriptor it owns. It counts
 * every byte in position_, so callers know offsets before the bytes reach the file. Patch flushes
 * first and then overwrites earlier bytes in place with pwrite.
 */
#include "host/package/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/package/host_error.h"
#include "host/package/write_all.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

COutputFile::COutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  buffer_.reserve(kBufferSize);
}

COutputFile::~COutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void COutputFile::Fail(const char* what) const {
  ThrowOutputError(path_ + ": cannot " + what + ": " + std::strerror(errno));
}

void COutputFile::Write(const void* bytes, std::size_t size) {
  const auto* data = static_cast<const BYTE*>(bytes);
  position_ += size;
  // A write that would overflow the buffer flushes it first. One of 1 MiB or more then bypasses
  // the buffer, so the buffer never grows past its reserve.
  if (buffer_.size() + size > kBufferSize) {
    Flush();
    if (size >= kBufferSize) {
      // Large blocks go straight to the file.
      if (!WriteAll(fd_, data, size)) Fail("write");
      return;
    }
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

void COutputFile::Flush() {
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) Fail("write");
  buffer_.clear();
}

void COutputFile::Patch(std::uint64_t offset, const void* bytes, std::size_t size) {
  Flush();
  const auto* data = static_cast<const BYTE*>(bytes);
  while (size > 0) {
    const ssize_t wrote = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) Fail("write");
    data += wrote;
    offset += static_cast<std::uint64_t>(wrote);
    size -= static_cast<std::size_t>(wrote);
  }
}

