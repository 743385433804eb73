#pragma once
// CXDException: the one exception type of the filter. It carries an HRESULT
// and nothing else; every COM method, export and hook catches it and returns
// that HRESULT, so it never crosses an interface.

#include "platform/com/hresult.h"

class CXDException {
 public:
  explicit CXDException(HRESULT hr) : hr_(hr) {}
  HRESULT GetHResult() const { return hr_; }

 private:
  HRESULT hr_;
};

[[noreturn]] inline void ThrowHResult(HRESULT hr) { throw CXDException(hr); }

// Throws the failure; a success code passes.
inline void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw CXDException(hr);
}
