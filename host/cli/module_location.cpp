/*
 * Finds the watermark filter module: first beside the running program's own file, as
 * /proc/self/exe names it, then under a library directory given relative to that program; when
 * neither holds it, the answer is the path beside the program.
 */
#include "host/cli/module_location.h"

#include <unistd.h>

namespace {

constexpr char kModuleFileName[] = "libxpswatermark.so";

// The directory of the running program, with its final "/"; empty when the
// kernel does not say.
std::string ProgramDirectory() {
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return "";
  self.resize(static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/') + 1);
}

}  // namespace

std::string DefaultFilterModulePath(const std::string& libraryDirFromProgram) {
  const std::string directory = ProgramDirectory();
  const std::string beside = directory + kModuleFileName;
  // An empty program directory leaves beside as the bare file name. The installed path is tried
  // only when the module is not beside the program.
  if (libraryDirFromProgram.empty() || directory.empty() || access(beside.c_str(), F_OK) == 0) return beside;
  const std::string separator = libraryDirFromProgram.ends_with('/') ? "" : "/";
  const std::string installed = directory + libraryDirFromProgram + separator + kModuleFileName;
  return access(installed.c_str(), F_OK) == 0 ? installed : beside;
}
