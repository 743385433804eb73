#pragma once
// Conversions between UTF-16 text and multi-byte text. Only UTF-8 is known:
// every markup, ticket and part name the system writes leaves as UTF-8, and
// nothing it handles is in a legacy code page.
//
// Both calls follow one contract:
//   - a source length of -1 means "up to and including the terminator"; any
//     other length counts code units and carries no terminator; 0 and other
//     negative lengths fail with ERROR_INVALID_PARAMETER;
//   - a capacity of 0 measures: the result is the size the output needs and
//     nothing is written (the output pointer may then be null);
//   - a capacity too small for the whole output fails with
//     ERROR_INSUFFICIENT_BUFFER and writes nothing;
//   - the result is the number of units written (or needed), 0 on failure
//     with the reason in GetLastError.
//
// Text that is not well formed converts deterministically: each unpaired
// surrogate, and each maximal ill-formed UTF-8 subsequence (an overlong
// form, an encoded surrogate, a value above U+10FFFF, a stray continuation
// byte, a truncated sequence), becomes U+FFFD. With WC_ERR_INVALID_CHARS or
// MB_ERR_INVALID_CHARS such text fails with ERROR_NO_UNICODE_TRANSLATION.

#include "platform/com/types.h"

inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// UTF-16 to UTF-8. codePage must be CP_UTF8 (else ERROR_INVALID_PARAMETER);
// flags 0 or WC_ERR_INVALID_CHARS (else ERROR_INVALID_FLAGS); defaultChar and
// usedDefaultChar must be null, as a UTF-8 output never needs a substitute
// (else ERROR_INVALID_PARAMETER).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                        int byteCapacity, LPCSTR defaultChar, BOOL* usedDefaultChar);

// UTF-8 to UTF-16. codePage must be CP_UTF8 (else ERROR_INVALID_PARAMETER);
// flags 0 or MB_ERR_INVALID_CHARS (else ERROR_INVALID_FLAGS).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                        int wideCapacity);
