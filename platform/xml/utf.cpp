/*
 * Converts text between UTF-16 and UTF-8 with the code-page conversion calls, passing the flags
 * that make invalid input fail. Each conversion makes two calls: the first measures the output,
 * the second fills it. XmlUtf8FromUtf16 screens out non-XML characters first, and the BSTR helpers
 * wrap the conversions.
 */
#include "platform/xml/utf.h"

#include <limits>

#include "platform/kernel/codepage.h"

namespace xmlsvc {
namespace {

// Callers pass one UTF-16 unit, so only non-surrogate BMP values reach this check.
bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

bool Utf8FromUtf16(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // One UTF-16 unit becomes at most 3 UTF-8 bytes (a pair of 2 units becomes 4), so this bound
  // keeps the byte count within int.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3)) return false;
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0,
                                         nullptr, nullptr);
  // A count of zero or less means the flag detected invalid input.
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  // Succeeds only when the second call writes exactly the measured size.
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), needed,
                             nullptr, nullptr) == needed;
}

bool XmlUtf8FromUtf16(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Surrogates are checked by the conversion; the rest must be XML characters.
    if ((c < 0xD800 || c > 0xDFFF) && !IsXmlChar(c)) {
      out.clear();
      return false;
    }
  }
  return Utf8FromUtf16(text, out);
}

bool Utf16FromUtf8(std::string_view text, std::u16string& out) {
  out.clear();
  if (text.empty()) return true;
  // UTF-8 never yields more UTF-16 units than input bytes, so limiting the input length suffices.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), needed) ==
         needed;
}

std::u16string_view ViewOf(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

BSTR AllocBstrFromUtf8(std::string_view text) {
  std::u16string wide;
  // Malformed input gives null before anything is allocated.
  if (!Utf16FromUtf8(text, wide)) return nullptr;
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace xmlsvc
