#pragma once
// UTF-16 (the interfaces' text) to and from UTF-8 (the parsers' text).
// Conversions are strict: text that is not valid Unicode, or that XML cannot
// carry, is refused rather than replaced, so nothing reaches a document that
// would not parse back.

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace xmlsvc {

// UTF-16 to UTF-8. False for an unpaired surrogate.
bool Utf8FromUtf16(std::u16string_view text, std::string& out);
// The same, also refusing characters outside XML 1.0's Char production
// (control characters other than tab, line feed and carriage return,
// U+FFFE and U+FFFF).
bool XmlUtf8FromUtf16(std::u16string_view text, std::string& out);
// UTF-8 to UTF-16. False for malformed UTF-8.
bool Utf16FromUtf8(std::string_view text, std::u16string& out);

// A BSTR's characters (null is empty).
std::u16string_view ViewOf(BSTR text);
// A new BSTR holding UTF-8 text; null when memory runs out or the text is
// not UTF-8 (the parsers only hand out valid UTF-8).
BSTR AllocBstrFromUtf8(std::string_view text);

}  // namespace xmlsvc
