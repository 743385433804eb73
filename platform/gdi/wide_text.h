#pragma once
// Conversions between the platform's UTF-16 text and the UTF-8 that
// fontconfig and the environment speak, and code-point decoding of UTF-16.

#include <cstddef>
#include <string>
#include <string_view>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// The code point starting at text[at], advancing at past it (two units for a
// surrogate pair). An unpaired surrogate reads as U+FFFD.
char32_t NextCodePoint(std::u16string_view text, std::size_t& at);
