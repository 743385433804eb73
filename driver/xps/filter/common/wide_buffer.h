#pragma once
// CWideBuffer: a growable wide-character string.
//
// The object is a single pointer to the characters, null until storage is
// first needed. The heap block holds the capacity in characters (64-bit)
// immediately before the terminated characters. The first allocation has
// capacity 128, doubled until it exceeds the length asked for; later growth
// doubles the capacity until it exceeds the length asked for, so there is
// always room for the terminator. The block also keeps the length, before
// the capacity, so that appending costs only what is appended. A text
// handed in with a length ends at its first terminator all the same.
// Failures throw CXDException.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/com/types.h"

class CWideBuffer {
 public:
  static constexpr std::size_t kInitialCapacity = 128;

  CWideBuffer() = default;
  ~CWideBuffer();
  CWideBuffer(const CWideBuffer&) = delete;
  CWideBuffer& operator=(const CWideBuffer&) = delete;
  CWideBuffer(CWideBuffer&& other) noexcept;
  CWideBuffer& operator=(CWideBuffer&& other) noexcept;

  // Makes room for length characters and the terminator.
  void Reserve(std::size_t length);
  // Replaces the contents; a null text empties the buffer.
  void Assign(LPCWSTR text);
  void Assign(LPCWSTR text, std::size_t length);
  void Append(LPCWSTR text);
  void Append(LPCWSTR text, std::size_t length);
  void Append(WCHAR character);
  // The number of characters; gives the buffer its minimum storage first,
  // so Get() is never null afterwards.
  std::size_t Length();
  // The characters, or null while nothing has been stored.
  LPCWSTR Get() const { return chars_; }
  // The characters, never null (an empty buffer gets its minimum storage).
  LPCWSTR Text();
  std::size_t Capacity() const;

  // printf-style formatting with the platform's wide conventions; the result
  // replaces the contents. Conversions: "%s" and "%ws" wide strings (null
  // prints "(null)"), "%S" and "%hs" narrow strings, "%c" a wide character,
  // "%d"/"%i"/"%ld" 32-bit and "%lld"/"%I64d" 64-bit signed, "%u"/"%lu" and
  // "%llu" unsigned, "%x"/"%X" hexadecimal, "%f" a double (C locale,
  // default precision 6), "%%". Flags "-", "+", " ", "0", "#", widths and
  // precisions (also "*") apply as in printf. A null format or an unknown
  // conversion throws E_INVALIDARG.
  void Format(LPCWSTR format, ...);
  void FormatV(LPCWSTR format, std::va_list args);

  // Replaces every non-overlapping occurrence of search, left to right,
  // growing once to the final length. Returns the number replaced; an empty
  // or null search replaces nothing.
  std::size_t ReplaceAll(LPCWSTR search, LPCWSTR replacement);

  // Releases the storage; the buffer is null again.
  void Free();

 private:
  std::uint64_t* Header() const;
  std::size_t StoredLength() const;
  // Ends the text at length and keeps that length; storage must exist.
  void Terminate(std::size_t length);

  WCHAR* chars_ = nullptr;
};

// The number of characters before the terminator of a wide string.
std::size_t WideLength(LPCWSTR text);
