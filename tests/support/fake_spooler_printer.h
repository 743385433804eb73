#pragma once
// CFakeSpoolerPrinter: the printer behind a printer handle. SetJobW forwards
// job-control commands to it; it records each with the user token being
// impersonated at the time, and succeeds unless told to fail.

#include <vector>

#include "platform/spooler/spooler.h"

class CFakeSpoolerPrinter final : public CSpoolerPrinter {
 public:
  struct Control {
    DWORD jobId;
    DWORD command;
    HANDLE user;  // null when nobody was impersonated
  };

  bool ControlJob(DWORD jobId, DWORD command, HANDLE user, DWORD* error) override;

  // Every command from now on fails with this Win32 error code.
  void FailWith(DWORD error) { failure_ = error; }

  // The value a property bag carries as "PrinterHandle".
  HANDLE Handle() { return static_cast<CSpoolerPrinter*>(this); }
  const std::vector<Control>& Controls() const { return controls_; }

 private:
  std::vector<Control> controls_;
  DWORD failure_ = 0;
};
