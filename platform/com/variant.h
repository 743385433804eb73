#pragma once
// VARIANT: the tagged value the property bag and the XML services pass around.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_INT_PTR = 37,   // a pointer-sized value (handles) in llVal / byref
  VT_UINT_PTR = 38,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    INT intVal;
    UINT uintVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    void* byref;  // pointer-sized value of VT_INT_PTR / VT_UINT_PTR
  };
};

using VARIANTARG = VARIANT;

void VariantInit(VARIANT* value);
// Frees what the value owns (a string, a reference) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// Copies with ownership: strings duplicated, references added.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
