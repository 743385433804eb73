#pragma once
// CHostError: how the host's package and pipeline code reports a failure
// inside itself. It carries the HRESULT that goes back over the pipeline
// interfaces, what kind of failure it is (which decides the command's exit
// status) and a message that names the part, and the line and column where a
// parser gives them. Every pipeline object of the host catches it and returns
// the HRESULT, so it never crosses an interface.

#include <stdexcept>
#include <string>

#include "platform/com/hresult.h"

enum class HostErrorKind {
  kInvalidInput,  // the input package or a ticket file is unreadable or malformed
  kOutput,        // the output cannot be written
  kUsage,         // the filter used a host object in a way it does not allow
  kModule,        // the filter module cannot be loaded or gives no filter
};

class CHostError : public std::runtime_error {
 public:
  CHostError(HostErrorKind kind, HRESULT hr, const std::string& message)
      : std::runtime_error(message), kind_(kind), hr_(hr) {}

  HostErrorKind Kind() const { return kind_; }
  HRESULT GetHResult() const { return hr_; }

 private:
  HostErrorKind kind_;
  HRESULT hr_;
};

// HRESULTs of the host's own failures.
inline constexpr HRESULT kHrInvalidData = HRESULT_FROM_WIN32(13);     // ERROR_INVALID_DATA
inline constexpr HRESULT kHrFileCorrupt = HRESULT_FROM_WIN32(1392);   // ERROR_FILE_CORRUPT
inline constexpr HRESULT kHrWriteFault = HRESULT_FROM_WIN32(29);      // ERROR_WRITE_FAULT
inline constexpr HRESULT kHrAlreadyExists = HRESULT_FROM_WIN32(183);  // ERROR_ALREADY_EXISTS
inline constexpr HRESULT kHrNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
inline constexpr HRESULT kHrCancelled = HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED);

[[noreturn]] inline void ThrowInvalidInput(const std::string& message, HRESULT hr = kHrInvalidData) {
  throw CHostError(HostErrorKind::kInvalidInput, hr, message);
}
[[noreturn]] inline void ThrowOutputError(const std::string& message) {
  throw CHostError(HostErrorKind::kOutput, kHrWriteFault, message);
}
[[noreturn]] inline void ThrowUsageError(HRESULT hr, const std::string& message) {
  throw CHostError(HostErrorKind::kUsage, hr, message);
}
