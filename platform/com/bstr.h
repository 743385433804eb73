#pragma once
// System strings: UTF-16 text with a 32-bit byte length stored just before the
// characters and a terminator after them. Null and empty are treated alike.
// The block comes from malloc, so a string made by one module may be freed by
// another.

#include "platform/com/types.h"

using BSTR = WCHAR*;

BSTR SysAllocString(LPCWSTR text);
BSTR SysAllocStringLen(LPCWSTR text, UINT length);  // text may be null: zero-filled
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
