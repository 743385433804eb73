#pragma once
// CSpooledInput: the package read from standard input ("-" as INPUT).
// Reading a package takes random access, which a pipe does not give, so
// standard input is first copied whole into an unnamed temporary file; the
// copy vanishes with its descriptor, whichever way the command ends.

#include <string>

class CSpooledInput {
 public:
  // Reads standard input to its end. Throws CHostError: invalid input when
  // it cannot be read, output when the copy cannot be written.
  CSpooledInput();
  ~CSpooledInput();
  CSpooledInput(const CSpooledInput&) = delete;
  CSpooledInput& operator=(const CSpooledInput&) = delete;

  // A path that opens the copy, each time with a position of its own.
  std::string Path() const;
  // How messages name the input.
  static constexpr char kName[] = "standard input";

 private:
  int fd_ = -1;
};
