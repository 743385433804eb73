#pragma once
// GuardedCall: runs a body that may throw and turns what it throws into an
// HRESULT, so that no exception crosses a COM method, an export or a hook.
//
//   CXDException        -> the HRESULT it carries
//   std::bad_alloc      -> E_OUTOFMEMORY
//   other std exception -> E_FAIL (a container operation that failed)
//   anything else       -> E_UNEXPECTED

#include <exception>
#include <new>

#include "driver/xps/filter/common/xd_exception.h"

template <typename Body>
HRESULT GuardedCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const CXDException& failure) {
    return failure.GetHResult();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
