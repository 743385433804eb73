/*
 * Converts text between UTF-16 and UTF-8 one code point at a time: a decoder reads a code point at
 * a caller-held index and advances that index, then an encoder appends the code point's units to
 * the output. Input that cannot be decoded never stops a conversion; it becomes U+FFFD and
 * decoding resumes after it.
 */
#include "platform/gdi/wide_text.h"

namespace {

// Stands in for every unpaired surrogate and every malformed UTF-8 sequence.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Subtracting 0x10000 leaves 20 bits split ten and ten, e.g. U+1F600 gives 0xF600, so
    // 0xD800+0x3D=0xD83D and 0xDC00+0x200=0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at text[at], advancing at; overlong forms,
// surrogates and values beyond U+10FFFF are malformed and consume one byte.
char32_t NextUtf8(std::string_view text, std::size_t& at) {
  // The caller must keep at below text.size().
  const auto lead = static_cast<unsigned char>(text[at]);
  int trail = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    trail = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    trail = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    trail = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  // Fails when fewer than trail bytes follow the lead, e.g. lead 0xE2 with only one byte after it
  // gives 2 <= 2.
  if (text.size() - at <= static_cast<std::size_t>(trail)) {
    ++at;
    return kReplacement;
  }
  for (int i = 1; i <= trail; ++i) {
    const auto unit = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((unit & 0xC0) != 0x80) {
      // Only the lead is consumed, so the byte that broke the sequence is decoded again on the
      // next call and a following ASCII byte survives.
      ++at;
      return kReplacement;
    }
    cp = (cp << 6) | (unit & 0x3F);
  }
  // Catches overlong forms, e.g. C0 80 decodes to 0, below the minimum 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += static_cast<std::size_t>(trail) + 1;
  return cp;
}

}  // namespace

char32_t NextCodePoint(std::u16string_view text, std::size_t& at) {
  // The caller must keep at below text.size().
  const char16_t unit = text[at++];
  if (IsHighSurrogate(unit) && at < text.size() && IsLowSurrogate(text[at])) {
    const char16_t low = text[at++];
    // D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
  }
  // A high surrogate at the end or before a non-low unit, and any lone low surrogate, consume one
  // unit only.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return kReplacement;
  return unit;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Each UTF-16 unit yields at least one byte, so this is a lower bound.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) AppendUtf8(out, NextCodePoint(text, at));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so the output never outgrows this reservation.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) AppendUtf16(out, NextUtf8(text, at));
  return out;
}
