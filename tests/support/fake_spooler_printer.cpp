/*
 * Records each job command with its user, failing only once FailWith set a nonzero code.
 */
#include "tests/support/fake_spooler_printer.h"

bool CFakeSpoolerPrinter::ControlJob(DWORD jobId, DWORD command, HANDLE user, DWORD* error) {
  controls_.push_back(Control{jobId, command, user});
  if (failure_ == 0) return true;
  if (error) *error = failure_;
  return false;
}
