#pragma once
// CUtf8Converter: turns the text of a CWideBuffer into UTF-8 bytes, without a
// byte-order mark and without a terminator, as every text that reaches the
// package must be.
//
// The bytes belong to the converter: they stay valid until the next Convert
// or the converter's destruction. The buffer is not owned and must outlive
// the converter.

#include <memory>
#include <string>
#include <string_view>

#include "driver/xps/filter/common/wide_buffer.h"
#include "platform/com/hresult.h"

class CUtf8Converter {
 public:
  // Throws CXDException(E_POINTER) for a null source.
  explicit CUtf8Converter(CWideBuffer* source);
  CUtf8Converter(const CUtf8Converter&) = delete;
  CUtf8Converter& operator=(const CUtf8Converter&) = delete;

  // Converts the source's current text. E_POINTER for a null out pointer;
  // E_FAIL for an empty text or a text the conversion refuses;
  // E_OUTOFMEMORY when the bytes cannot be allocated. The outs are null and
  // 0 on failure. Surrogate pairs become four-byte sequences; an unpaired
  // surrogate becomes U+FFFD.
  HRESULT Convert(const BYTE** bytes, ULONG* count);

 private:
  CWideBuffer* source_;
  std::unique_ptr<BYTE[]> bytes_;
};

// UTF-16 into out as the converter writes it (an unpaired surrogate as
// U+FFFD), reusing out's storage: for text converted piece by piece.
// Throws CXDException (E_FAIL when the conversion refuses the text).
void ConvertToUtf8(std::u16string_view text, std::string& out);

// Converts source's text and hands the bytes to write, a callable
// HRESULT(const BYTE* bytes, ULONG count): the conversion's failure, or what
// write returns. Throws like the converter for a null source.
template <typename Write>
HRESULT WriteAsUtf8(CWideBuffer* source, Write&& write) {
  CUtf8Converter converter(source);
  const BYTE* bytes = nullptr;
  ULONG count = 0;
  const HRESULT hr = converter.Convert(&bytes, &count);
  if (FAILED(hr)) return hr;
  return write(bytes, count);
}
