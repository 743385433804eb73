#include "platform/kernel/codepage.h"

#include <climits>
#include <cstdint>

#include "platform/com/hresult.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Collects output code units. It always counts them and stores them only when
// it was given somewhere to put them, so one walk of the input serves both
// the measuring pass and the converting pass.
template <typename Unit>
class CUnitSink {
 public:
  explicit CUnitSink(Unit* out) : out_(out) {}
  void Put(Unit unit) {
    if (out_) out_[count_] = unit;
    ++count_;
  }
  std::uint64_t Count() const { return count_; }

 private:
  Unit* out_;
  std::uint64_t count_ = 0;
};

void PutUtf8(char32_t code, CUnitSink<char>& sink) {
  auto put = [&sink](std::uint32_t byte) { sink.Put(static_cast<char>(static_cast<unsigned char>(byte))); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

void PutUtf16(char32_t code, CUnitSink<WCHAR>& sink) {
  if (code < 0x10000) {
    sink.Put(static_cast<WCHAR>(code));
    return;
  }
  const char32_t offset = code - 0x10000;
  sink.Put(static_cast<WCHAR>(0xD800 + (offset >> 10)));
  sink.Put(static_cast<WCHAR>(0xDC00 + (offset & 0x3FF)));
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Walks UTF-16 text into UTF-8. False when the text holds an unpaired
// surrogate and strict is set; otherwise such a surrogate becomes U+FFFD.
bool EncodeUtf8(const WCHAR* wide, std::size_t length, bool strict, CUnitSink<char>& sink) {
  for (std::size_t at = 0; at < length; ++at) {
    const WCHAR unit = wide[at];
    char32_t code = unit;
    if (IsHighSurrogate(unit) && at + 1 < length && IsLowSurrogate(wide[at + 1])) {
      code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
      ++at;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (strict) return false;
      code = kReplacement;
    }
    PutUtf8(code, sink);
  }
  return true;
}

// One step of UTF-8 decoding: the code point and the bytes it took. An
// ill-formed sequence takes its maximal subpart (the longest prefix that
// could still have begun a well-formed sequence, at least one byte), the
// practice that makes every decoder agree on the number of U+FFFD.
struct Utf8Step {
  char32_t code;
  std::size_t length;
  bool valid;
};

Utf8Step DecodeUtf8Step(const unsigned char* bytes, std::size_t available) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};
  std::size_t trailing = 0;
  char32_t code = 0;
  // The first trailing byte's range is narrower for some leads: that is what
  // excludes overlong forms, encoded surrogates and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t at = 1; at <= trailing; ++at) {
    if (at >= available || bytes[at] < low || bytes[at] > high) return {kReplacement, at, false};
    code = (code << 6) | (bytes[at] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code, trailing + 1, true};
}

// Walks UTF-8 text into UTF-16. False when the text is ill-formed and strict
// is set; otherwise each ill-formed subsequence becomes U+FFFD.
bool DecodeUtf8(const unsigned char* bytes, std::size_t length, bool strict, CUnitSink<WCHAR>& sink) {
  std::size_t at = 0;
  while (at < length) {
    const Utf8Step step = DecodeUtf8Step(bytes + at, length - at);
    if (!step.valid && strict) return false;
    PutUtf16(step.code, sink);
    at += step.length;
  }
  return true;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The checks both directions share; 0 when the call may go ahead.
DWORD CheckArguments(UINT codePage, const void* source, int sourceLength, const void* out,
                     int capacity) {
  if (codePage != CP_UTF8 || !source || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
      (capacity > 0 && !out)) {
    return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

// Measures with one walk, then converts with a second only when the whole
// output fits, so a failed call never leaves half a conversion behind.
template <typename Unit, typename Walk>
int Convert(Unit* out, int capacity, Walk walk) {
  CUnitSink<Unit> measure(nullptr);
  if (!walk(measure)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  // The count must fit the int result; from UTF-16 it may not (a character
  // can take three bytes), and no buffer an int can describe would hold it.
  if (measure.Count() > static_cast<std::uint64_t>(INT_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const int needed = static_cast<int>(measure.Count());
  if (capacity == 0) return needed;
  if (capacity < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  CUnitSink<Unit> write(out);
  walk(write);
  return needed;
}

// The number of units a conversion reads: length as given, or for -1 the
// units up to and including the terminator, which converts too.
template <typename Unit>
std::size_t SourceLength(const Unit* source, int length) {
  if (length != -1) return static_cast<std::size_t>(length);
  std::size_t units = 0;
  while (source[units] != 0) ++units;
  return units + 1;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                        int byteCapacity, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (const DWORD error = CheckArguments(codePage, wide, wideLength, bytes, byteCapacity)) return Fail(error);
  if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
  const std::size_t length = SourceLength(wide, wideLength);
  const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
  return Convert(bytes, byteCapacity,
                 [&](CUnitSink<char>& sink) { return EncodeUtf8(wide, length, strict, sink); });
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                        int wideCapacity) {
  if (const DWORD error = CheckArguments(codePage, bytes, byteLength, wide, wideCapacity)) return Fail(error);
  if ((flags & ~MB_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  const auto* source = reinterpret_cast<const unsigned char*>(bytes);
  const std::size_t length = SourceLength(source, byteLength);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  return Convert(wide, wideCapacity,
                 [&](CUnitSink<WCHAR>& sink) { return DecodeUtf8(source, length, strict, sink); });
}
