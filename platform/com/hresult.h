/*
 * Defines the signed 32-bit result type, the codes the platform returns, Win32 error numbers, and
 * the mapping between them. A code with its top bit set is negative, which is what FAILED tests
 * for.
 */
#pragma once
// HRESULT and the result codes the system uses.

#include "platform/com/types.h"

using HRESULT = std::int32_t;

// Reinterprets the unsigned bit pattern as signed, so any code written with a leading 8 becomes
// negative.
constexpr HRESULT MakeHResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
// Any value of zero or above counts as success, including S_FALSE and S_PT_NO_CONFLICT.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_PENDING = MakeHResult(0x8000000Au);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009u);
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = MakeHResult(0x8007007Au);

// Print-ticket merge results.
inline constexpr HRESULT S_PT_NO_CONFLICT = MakeHResult(0x00040001u);
inline constexpr HRESULT E_PRINTTICKET_FORMAT = MakeHResult(0x80040003u);
inline constexpr HRESULT E_DELTA_PRINTTICKET_FORMAT = MakeHResult(0x80040005u);

// Shaping: the font has no glyphs for a complex script's run.
inline constexpr HRESULT USP_E_SCRIPT_NOT_IN_FONT = MakeHResult(0x80040200u);

// Win32 error codes the system maps into HRESULTs.
inline constexpr DWORD ERROR_SUCCESS = 0;
// Win32 error numbers are plain positive values; they need HRESULT_FROM_WIN32 before being
// returned as results.
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_PRINT_CANCELLED = 63;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NOT_FOUND = 1168;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

// Keeps the low 16 bits and adds the failure prefix. For example, ERROR_ACCESS_DENIED (5) becomes
// 0x80070005, the same value as E_ACCESSDENIED, and ERROR_OUTOFMEMORY (14) becomes E_OUTOFMEMORY.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  // Zero stays zero (S_OK), and a value already negative as a signed number is passed through
  // unchanged.
  return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                          : MakeHResult((error & 0x0000FFFFu) | 0x80070000u);
}

// Test only the sign, so warnings such as S_FALSE pass SUCCEEDED.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
