/*
 * Initialises, clears and copies tagged values, managing the string and interface reference a
 * value may own. Copying duplicates strings and adds references before releasing what the
 * destination held.
 */
#include "platform/com/variant.h"

#include <cstring>

void VariantInit(VARIANT* value) {
  if (!value) return;
  std::memset(value, 0, sizeof(*value));
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_POINTER;
  switch (value->vt) {
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // Other types own nothing and are simply reset.
      if (value->punkVal) value->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (!destination || !source) return E_POINTER;
  // Without this early return, clearing the destination would free the source's contents.
  if (destination == source) return S_OK;
  // The copy is built before the destination is cleared, so a failed string allocation leaves the
  // destination untouched.
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
    source->punkVal->AddRef();
  }
  VariantClear(destination);
  *destination = copy;
  return S_OK;
}
