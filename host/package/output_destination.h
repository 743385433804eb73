#pragma once
// COutputDestination: where a job's package goes (OUTPUT), and the file it
// is built in until the job has succeeded.
//
// The output appears whole or not at all, and no failure, not even the
// process being killed, leaves a file behind:
// - OUTPUT a regular file, or a name not yet taken: the package is built in
//   an unnamed file in OUTPUT's folder, which gets a name only once the job
//   succeeded, and then OUTPUT's by a rename. On a file system without
//   unnamed files, a named file beside OUTPUT ("OUTPUT.XXXXXX.part") is
//   used and removed on failure.
// - OUTPUT a FIFO, a device or a socket, or "-" for standard output: these
//   are written into, never replaced (no rename can reach into them, and
//   replacing /dev/null would break the system). The package is built in an
//   unnamed temporary file and copied into them once the job succeeded; on
//   failure they receive nothing. While the package goes to standard
//   output, whatever else the process writes there goes to standard error.

#include <string>

// For a command that fails before it opened OUTPUT: a FIFO's reader that
// waits for a writer would wait for ever, so it is told, by a writer that
// opens and closes at once, that nothing comes. Nothing happens to any
// other OUTPUT, or to a FIFO nobody reads.
void EndWaitingReader(const std::string& path) noexcept;

class COutputDestination {
 public:
  // Opens OUTPUT (a special file is opened for writing here, which for a
  // FIFO waits for a reader) and creates the file to build in. Throws
  // CHostError (output) naming OUTPUT.
  explicit COutputDestination(const std::string& path);
  ~COutputDestination();
  COutputDestination(const COutputDestination&) = delete;
  COutputDestination& operator=(const COutputDestination&) = delete;

  // OUTPUT as messages name it.
  const std::string& Name() const { return name_; }
  // A new descriptor of the file the package is built in; the caller
  // closes it.
  int OpenBuildFile() const;

  // Puts the package built (and flushed) in place. Throws CHostError
  // (output) naming OUTPUT.
  void Commit();
  // Drops the package built. Any number of times, from any state.
  void Discard() noexcept;

 private:
  void CommitRegular();
  void CopyToTarget();
  [[noreturn]] void Fail(const std::string& what) const;

  std::string path_;
  std::string name_;
  int build_ = -1;             // the file the package is built in
  std::string buildPath_;      // its name, when it has one
  int target_ = -1;            // the special file or standard output, when OUTPUT is one
  bool standardOutput_ = false;
};
