/*
 * Converts UTF-16 text to UTF-8 with WideCharToMultiByte in two ways. CUtf8Converter measures a
 * whole CWideBuffer, allocates once and keeps the bytes itself. ConvertToUtf8 writes into a
 * caller's string sized for the worst case and then trims it. Convert reports failures as
 * HRESULTs, while the constructor and ConvertToUtf8 throw CXDException.
 */
#include "driver/xps/filter/common/utf8_converter.h"

#include <climits>
#include <new>

#include "driver/xps/filter/common/xd_exception.h"
#include "platform/kernel/codepage.h"

CUtf8Converter::CUtf8Converter(CWideBuffer* source) : source_(source) {
  if (!source_) ThrowHResult(E_POINTER);
}

HRESULT CUtf8Converter::Convert(const BYTE** bytes, ULONG* count) {
  if (!bytes || !count) return E_POINTER;
  *bytes = nullptr;
  *count = 0;
  // Dropping the previous bytes first means a pointer from an earlier call is invalid once Convert
  // runs again, even when this call fails.
  bytes_.reset();
  try {
    // Length gives a buffer that never held text its minimum storage, so the
    // text below is never null. An empty text measures 0 and fails.
    const std::size_t length = source_->Length();
    // The Win32 call takes an int length, so a longer text is refused rather than truncated.
    if (length > static_cast<std::size_t>(INT_MAX)) return E_FAIL;
    const LPCWSTR text = source_->Get();
    const int wideLength = static_cast<int>(length);
    // Measure first, so that the conversion allocates exactly once.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return E_FAIL;
    bytes_.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(size)]);
    if (!bytes_) return E_OUTOFMEMORY;
    const int converted = WideCharToMultiByte(CP_UTF8, 0, text, wideLength,
                                              reinterpret_cast<LPSTR>(bytes_.get()), size, nullptr, nullptr);
    if (converted <= 0) {
      bytes_.reset();
      return E_FAIL;
    }
    *bytes = bytes_.get();
    *count = static_cast<ULONG>(converted);
    return S_OK;
  } catch (const CXDException& failure) {
    return failure.GetHResult();
  }
}

void ConvertToUtf8(std::u16string_view text, std::string& out) {
  out.clear();
  // Unlike Convert, an empty text is no error here: out just stays empty.
  if (text.empty()) return;
  // One UTF-16 unit gives at most three bytes (a surrogate pair gives four for two units), so
  // length * 3 must fit in an int.
  if (text.size() > static_cast<std::size_t>(INT_MAX / 3)) ThrowHResult(E_FAIL);
  const int length = static_cast<int>(text.size());
  out.resize(static_cast<std::size_t>(length) * 3);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), static_cast<int>(out.size()),
                                       nullptr, nullptr);
  if (size <= 0) ThrowHResult(E_FAIL);
  out.resize(static_cast<std::size_t>(size));
}
