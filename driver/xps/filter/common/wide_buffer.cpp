/*
 * Implements CWideBuffer as one heap block, reached only through chars_: a 64-bit length and a
 * 64-bit capacity, then the terminated characters. Reserve is where storage is made or grown.
 * Assign, Append and ReplaceAll (when it changes the text) end in Terminate, which writes the
 * terminator and the kept length together. FormatV parses a printf-like format itself, writes
 * numbers with std::to_chars and pads through Pad. It builds into a separate buffer that replaces
 * this one only when the whole format succeeded.
 */
#include "driver/xps/filter/common/wide_buffer.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "driver/xps/filter/common/xd_exception.h"

namespace {

// The block: the length, then the capacity, then the characters. The length
// is kept so that appending costs what is appended, not the whole text.
constexpr std::size_t kHeaderBytes = 2 * sizeof(std::uint64_t);
// Halving the bound keeps a doubled capacity, times sizeof(WCHAR) plus the header, inside size_t:
// doubling starts only below this bound, so the result stays under twice it.
constexpr std::size_t kMaxCapacity =
    (std::numeric_limits<std::size_t>::max() - kHeaderBytes) / sizeof(WCHAR) / 2;

// The capacity the buffer needs to hold length characters and a terminator:
// start (or current capacity) doubled until it exceeds length.
std::size_t GrownCapacity(std::size_t current, std::size_t length) {
  // current must be nonzero or the loop never ends; Reserve passes kInitialCapacity for a fresh
  // buffer. Example: current 128 and length 300 give 256, then 512.
  if (length >= kMaxCapacity) ThrowHResult(E_OUTOFMEMORY);
  std::size_t capacity = current;
  while (capacity <= length) capacity *= 2;
  return capacity;
}

// One parsed conversion of a format string.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  // -1 means no precision; a negative "*" precision also acts as none, since every use tests
  // precision >= 0.
  int precision = -1;
  // Only LongLong reads 64-bit arguments. Short makes "%s" read a narrow string; Wide leaves "%s"
  // wide, as it already is.
  enum class Size { Default, Short, Long, LongLong, Wide } size = Size::Default;
  char conversion = 0;
};

// Writes text padded to the conversion's width.
void Pad(CWideBuffer& out, const Conversion& conversion, const std::u16string& body, std::size_t signPrefix) {
  const std::size_t width = conversion.width > 0 ? static_cast<std::size_t>(conversion.width) : 0;
  if (body.size() >= width) {
    out.Append(body.c_str(), body.size());
    return;
  }
  const std::size_t fill = width - body.size();
  // "-" wins over "0" because it is tested first, as in printf.
  if (conversion.left) {
    out.Append(body.c_str(), body.size());
    for (std::size_t i = 0; i < fill; ++i) out.Append(u' ');
  } else if (conversion.zero) {
    out.Append(body.c_str(), signPrefix);
    for (std::size_t i = 0; i < fill; ++i) out.Append(u'0');
    out.Append(body.c_str() + signPrefix, body.size() - signPrefix);
  } else {
    for (std::size_t i = 0; i < fill; ++i) out.Append(u' ');
    out.Append(body.c_str(), body.size());
  }
}

std::u16string Widen(const char* text, std::size_t length) {
  std::u16string wide;
  wide.reserve(length);
  // Each byte becomes the code unit of the same unsigned value, so bytes 0x80 to 0xFF become
  // U+0080 to U+00FF; no multibyte decoding happens.
  for (std::size_t i = 0; i < length; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
  return wide;
}

// conversion is a copy, so clearing zero below leaves the caller's conversion unchanged.
void FormatInteger(CWideBuffer& out, Conversion conversion, std::uint64_t magnitude, bool negative) {
  int base = 10;
  bool upper = false;
  if (conversion.conversion == 'x') base = 16;
  if (conversion.conversion == 'X') base = 16, upper = true;
  // 32 characters hold the 20 decimal or 16 hexadecimal digits of any 64-bit value.
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
  std::string text(digits, end);
  if (upper) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  }
  if (conversion.precision >= 0) {
    conversion.zero = false;  // a precision overrides zero padding, as in printf
    // As in printf, "%.0d" of 0 prints no digits, only padding.
    if (conversion.precision == 0 && magnitude == 0) text.clear();
    // Example: "%.5d" of 42 gives "00042". The sign is added afterwards, so -42 gives "-00042".
    if (text.size() < static_cast<std::size_t>(conversion.precision)) {
      text.insert(0, static_cast<std::size_t>(conversion.precision) - text.size(), '0');
    }
  }
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (conversion.conversion == 'd' || conversion.conversion == 'i') {
    if (conversion.plus) prefix = "+";
    else if (conversion.space) prefix = " ";
  }
  // The "0x" counts as prefix, so zero padding goes after it.
  if (conversion.alternate && base == 16 && magnitude != 0) prefix += upper ? "0X" : "0x";
  const std::string body = prefix + text;
  Pad(out, conversion, Widen(body.data(), body.size()), prefix.size());
}

void FormatReal(CWideBuffer& out, Conversion conversion, double value) {
  const int precision = conversion.precision >= 0 ? conversion.precision : 6;
  std::string text;
  // Only a NaN compares unequal to itself. NaN and infinity are padded with spaces, never zeros.
  if (value != value) {
    text = "nan";
    conversion.zero = false;
  } else if (value == std::numeric_limits<double>::infinity() ||
             value == -std::numeric_limits<double>::infinity()) {
    text = value < 0 ? "-inf" : "inf";
    conversion.zero = false;
  } else {
    // Fixed notation can need 309 integer digits plus the precision.
    std::string digits(static_cast<std::size_t>(precision) + 330, '\0');
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::fixed, precision);
    if (ec != std::errc()) ThrowHResult(E_INVALIDARG);
    text.assign(digits.data(), end);
    // With "#" and precision 0 the point is kept, so "%#.0f" of 3 prints "3.".
    if (conversion.alternate && precision == 0) text += '.';
  }
  std::size_t signPrefix = 0;
  // Negative text, -0.0 as "-0.000000" included, already carries its sign. "+" or " " prefixes
  // only other text, NaN included.
  if (!text.empty() && text[0] == '-') {
    signPrefix = 1;
  } else if (conversion.plus) {
    text.insert(0, 1, '+');
    signPrefix = 1;
  } else if (conversion.space) {
    text.insert(0, 1, ' ');
    signPrefix = 1;
  }
  Pad(out, conversion, Widen(text.data(), text.size()), signPrefix);
}

// A "*" takes the next int argument, so a width and a precision consume arguments before the
// value. No digits give 0, so "%.f" has precision 0.
int ReadCount(LPCWSTR& at, std::va_list& args) {
  if (*at == u'*') {
    ++at;
    return va_arg(args, int);
  }
  int value = 0;
  while (*at >= u'0' && *at <= u'9') {
    // Throws before value * 10 + 9 could pass INT_MAX.
    if (value > (std::numeric_limits<int>::max() - 9) / 10) ThrowHResult(E_INVALIDARG);
    value = value * 10 + (*at - u'0');
    ++at;
  }
  return value;
}

// The characters of the first length of text that come before a
// terminator: what the kept length counts of a text just copied in, so
// that it is always the length of the terminated text.
std::size_t TextLength(LPCWSTR text, std::size_t length) {
  std::size_t taken = 0;
  while (taken < length && text[taken] != 0) ++taken;
  return taken;
}

}  // namespace

std::size_t WideLength(LPCWSTR text) {
  if (!text) return 0;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

CWideBuffer::~CWideBuffer() { Free(); }

// The source is left null, owning nothing, so its destructor frees nothing.
CWideBuffer::CWideBuffer(CWideBuffer&& other) noexcept : chars_(std::exchange(other.chars_, nullptr)) {}

CWideBuffer& CWideBuffer::operator=(CWideBuffer&& other) noexcept {
  // Without this test a self-move would free the block it then takes back.
  if (this != &other) {
    Free();
    chars_ = std::exchange(other.chars_, nullptr);
  }
  return *this;
}

// Valid only while chars_ is non-null: the header starts the allocated block, kHeaderBytes before
// the characters.
std::uint64_t* CWideBuffer::Header() const {
  return reinterpret_cast<std::uint64_t*>(reinterpret_cast<BYTE*>(chars_) - kHeaderBytes);
}

std::size_t CWideBuffer::Capacity() const {
  return chars_ ? static_cast<std::size_t>(Header()[1]) : 0;
}

std::size_t CWideBuffer::StoredLength() const {
  return chars_ ? static_cast<std::size_t>(Header()[0]) : 0;
}

// Writes chars_[length], so length must be below the capacity; Reserve(length) keeps the capacity
// above length.
void CWideBuffer::Terminate(std::size_t length) {
  chars_[length] = 0;
  Header()[0] = length;
}

void CWideBuffer::Reserve(std::size_t length) {
  const std::size_t current = Capacity();
  // The capacity must stay strictly above length to leave room for the terminator.
  if (chars_ && length < current) return;
  const std::size_t capacity = GrownCapacity(chars_ ? current : kInitialCapacity, length);
  // realloc of null allocates, so first and later growth share one path, and a grown block keeps
  // its header and characters.
  void* old = chars_ ? static_cast<void*>(Header()) : nullptr;
  auto* block = static_cast<BYTE*>(std::realloc(old, kHeaderBytes + capacity * sizeof(WCHAR)));
  if (!block) ThrowHResult(E_OUTOFMEMORY);
  // Taken before chars_ is overwritten, which would hide that the buffer was empty.
  const bool fresh = chars_ == nullptr;
  reinterpret_cast<std::uint64_t*>(block)[1] = capacity;
  chars_ = reinterpret_cast<WCHAR*>(block + kHeaderBytes);
  // Only a fresh block needs its length and terminator written; a grown one keeps them.
  if (fresh) Terminate(0);
}

void CWideBuffer::Assign(LPCWSTR text) { Assign(text, WideLength(text)); }

void CWideBuffer::Assign(LPCWSTR text, std::size_t length) {
  // A null text with any length gives an empty buffer that still has storage.
  if (!text) length = 0;
  Reserve(length);
  // The source may lie inside this buffer: move, do not copy.
  if (length > 0) std::memmove(chars_, text, length * sizeof(WCHAR));
  // The kept length stops at an embedded terminator: Assign(u"ab\0c", 4) keeps length 2.
  Terminate(TextLength(chars_, length));
}

void CWideBuffer::Append(LPCWSTR text) { Append(text, WideLength(text)); }

void CWideBuffer::Append(LPCWSTR text, std::size_t length) {
  if (!text || length == 0) {
    // Appending nothing still gives the buffer storage, so Get() is non-null afterwards.
    Reserve(0);
    return;
  }
  const std::size_t current = StoredLength();
  // Appending part of ourselves: remember the offset across a reallocation.
  const bool inside = chars_ && text >= chars_ && text <= chars_ + current;
  const std::size_t offset = inside ? static_cast<std::size_t>(text - chars_) : 0;
  // Subtracting keeps current + length from overflowing before it is checked.
  if (length > kMaxCapacity - current) ThrowHResult(E_OUTOFMEMORY);
  Reserve(current + length);
  if (inside) text = chars_ + offset;
  std::memmove(chars_ + current, text, length * sizeof(WCHAR));
  Terminate(current + TextLength(chars_ + current, length));
}

// A zero character leaves the length unchanged, since TextLength stops at it.
void CWideBuffer::Append(WCHAR character) { Append(&character, 1); }

std::size_t CWideBuffer::Length() {
  // Reserve(0) may allocate, which is why Length and Text are not const.
  Reserve(0);
  return StoredLength();
}

LPCWSTR CWideBuffer::Text() {
  Reserve(0);
  return chars_;
}

void CWideBuffer::Format(LPCWSTR format, ...) {
  std::va_list args;
  va_start(args, format);
  try {
    FormatV(format, args);
  } catch (...) {
    // va_end must run on the throwing path too, so the exception is caught, the list ended and the
    // exception rethrown.
    va_end(args);
    throw;
  }
  va_end(args);
}

void CWideBuffer::FormatV(LPCWSTR format, std::va_list args) {
  if (!format) ThrowHResult(E_INVALIDARG);
  // Build into a separate buffer so that arguments pointing into this one
  // stay valid until the end.
  CWideBuffer result;
  // Storage made now means this buffer is non-null after the final move even for an empty format.
  result.Reserve(0);
  std::va_list ap;
  // va_arg advances only this copy, ended below on every path; the caller still ends args.
  va_copy(ap, args);
  try {
    for (LPCWSTR at = format; *at;) {
      if (*at != u'%') {
        LPCWSTR run = at;
        while (*at && *at != u'%') ++at;
        result.Append(run, static_cast<std::size_t>(at - run));
        continue;
      }
      ++at;
      if (*at == u'%') {
        result.Append(u'%');
        ++at;
        continue;
      }
      Conversion conversion;
      // Flags may repeat in any order; the loop stops at the first other character.
      for (bool flags = true; flags;) {
        switch (*at) {
          case u'-': conversion.left = true; ++at; break;
          case u'+': conversion.plus = true; ++at; break;
          case u' ': conversion.space = true; ++at; break;
          case u'0': conversion.zero = true; ++at; break;
          case u'#': conversion.alternate = true; ++at; break;
          default: flags = false; break;
        }
      }
      // The width is read after the flags, so in "%010d" the first 0 is a flag and the width is
      // 10.
      conversion.width = ReadCount(at, ap);
      if (conversion.width < 0) {
        // A negative "*" width means left-justified, as in printf.
        if (conversion.width == std::numeric_limits<int>::min()) ThrowHResult(E_INVALIDARG);
        conversion.left = true;
        conversion.width = -conversion.width;
      }
      if (*at == u'.') {
        ++at;
        conversion.precision = ReadCount(at, ap);
      }
      // "ll" and "I64" are tested before a single "l", so "%lld" is not read as "l" followed by
      // conversion 'l'.
      if (at[0] == u'l' && at[1] == u'l') {
        conversion.size = Conversion::Size::LongLong;
        at += 2;
      } else if (at[0] == u'I' && at[1] == u'6' && at[2] == u'4') {
        conversion.size = Conversion::Size::LongLong;
        at += 3;
      } else if (*at == u'l') {
        conversion.size = Conversion::Size::Long;
        ++at;
      } else if (*at == u'h') {
        conversion.size = Conversion::Size::Short;
        ++at;
      } else if (*at == u'w') {
        conversion.size = Conversion::Size::Wide;
        ++at;
      }
      // A format that ends after '%' or its modifiers reaches the terminator here and throws, as
      // does a conversion character beyond ASCII.
      if (*at == 0 || *at > 0x7F) ThrowHResult(E_INVALIDARG);
      conversion.conversion = static_cast<char>(*at++);
      const bool wide64 = conversion.size == Conversion::Size::LongLong;
      switch (conversion.conversion) {
        case 'd':
        case 'i': {
          // Without "ll" or "I64" an int is read, so "%ld" and "%hd" both take 32 bits and "h"
          // truncates nothing.
          const std::int64_t value = wide64 ? va_arg(ap, long long) : va_arg(ap, int);
          const std::uint64_t magnitude =
              value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
          FormatInteger(result, conversion, magnitude, value < 0);
          break;
        }
        case 'u':
        case 'x':
        case 'X': {
          const std::uint64_t value = wide64 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned int);
          FormatInteger(result, conversion, value, false);
          break;
        }
        case 'f':
        case 'F':
          conversion.conversion = 'f';
          FormatReal(result, conversion, va_arg(ap, double));
          break;
        case 'c': {
          // The promoted int is cut to its low 16 bits to make one wide character.
          const WCHAR character = static_cast<WCHAR>(va_arg(ap, int));
          Pad(result, conversion, std::u16string(1, character), 0);
          break;
        }
        case 's':
        case 'S': {
          const bool narrow = conversion.conversion == 'S' || conversion.size == Conversion::Size::Short;
          std::u16string text;
          if (narrow) {
            const char* value = va_arg(ap, const char*);
            if (!value) value = "(null)";
            std::size_t length = std::strlen(value);
            // The precision cuts the text to at most that many characters, null's substitute
            // included: "%.3s" of null gives "(nu".
            if (conversion.precision >= 0 && length > static_cast<std::size_t>(conversion.precision)) {
              length = static_cast<std::size_t>(conversion.precision);
            }
            text = Widen(value, length);
          } else {
            LPCWSTR value = va_arg(ap, LPCWSTR);
            if (!value) value = u"(null)";
            std::size_t length = WideLength(value);
            if (conversion.precision >= 0 && length > static_cast<std::size_t>(conversion.precision)) {
              length = static_cast<std::size_t>(conversion.precision);
            }
            text.assign(value, length);
          }
          // Strings are padded with spaces only, whatever the flags.
          conversion.zero = false;
          Pad(result, conversion, text, 0);
          break;
        }
        default:
          ThrowHResult(E_INVALIDARG);
      }
    }
  } catch (...) {
    // This catch ends ap on a throw, including from the default case.
    va_end(ap);
    throw;
  } 
  va_end(ap);
  *this = std::move(result);
}

std::size_t CWideBuffer::ReplaceAll(LPCWSTR search, LPCWSTR replacement) {
  const std::size_t searchLength = WideLength(search);
  // A buffer that never stored anything has no text to search.
  if (searchLength == 0 || !chars_) return 0;
  const std::size_t replacementLength = WideLength(replacement);
  const std::size_t length = StoredLength();

  std::size_t count = 0;
  // The first pass only counts. Matches never overlap because a match skips its whole length:
  // "aaa" with "aa" counts 1.
  for (std::size_t at = 0; at + searchLength <= length;) {
    if (std::memcmp(chars_ + at, search, searchLength * sizeof(WCHAR)) == 0) {
      ++count;
      at += searchLength;
    } else {
      ++at;
    }
  }
  if (count == 0) return 0;

  // Grow once to the final length, then build the result in a scratch copy
  // (the replacement may point into this buffer).
  const std::size_t finalLength = length - count * searchLength + count * replacementLength;
  std::u16string scratch;
  try {
    scratch.reserve(finalLength);
    for (std::size_t at = 0; at < length;) {
      if (at + searchLength <= length &&
          std::memcmp(chars_ + at, search, searchLength * sizeof(WCHAR)) == 0) {
        // A null replacement measures 0, so each match is removed.
        scratch.append(replacement ? replacement : u"", replacementLength);
        at += searchLength;
      } else {
        scratch.push_back(chars_[at++]);
      }
    }
  } catch (const std::exception&) {
    ThrowHResult(E_OUTOFMEMORY);  // bad_alloc or length_error: the text cannot grow that far
  }
  // Grows only when finalLength reaches the capacity; a shorter result keeps the old capacity. The
  // copy reads scratch, never this buffer.
  Reserve(finalLength);
  std::memcpy(chars_, scratch.data(), finalLength * sizeof(WCHAR));
  Terminate(finalLength);
  return count;
}

void CWideBuffer::Free() {
  // Header() is the block's start, which the allocator must get back.
  if (chars_) std::free(Header());
  chars_ = nullptr;
}
