#pragma once
// COutputFile: the file a package is written into, with a write buffer of
// its own and the ability to go back and fill in a header once the data
// after it is known. Failures throw CHostError (output) naming the file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/types.h"

class COutputFile {
 public:
  // Takes over fd (closed by the destructor); path is only for messages.
  COutputFile(int fd, std::string path);
  ~COutputFile();
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  void Write(const void* bytes, std::size_t size);
  // Overwrites size bytes at offset, which must already have been written.
  void Patch(std::uint64_t offset, const void* bytes, std::size_t size);
  // Everything written so far reaches the file.
  void Flush();
  std::uint64_t Position() const { return position_; }
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const char* what) const;

  int fd_;
  std::string path_;
  std::vector<BYTE> buffer_;
  std::uint64_t position_ = 0;  // bytes written, buffered ones included
};
