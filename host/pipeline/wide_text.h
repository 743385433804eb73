#pragma once
// Text crossing the pipeline interfaces is UTF-16; the host keeps UTF-8.

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

// UTF-8 of a terminated UTF-16 string (null gives ""); ill-formed text
// comes out with U+FFFD in place of each fault.
std::string Utf8FromWide(LPCWSTR text);

// A new system string (the receiver frees it) holding text as UTF-16; null
// when memory runs out.
BSTR AllocWideString(std::string_view text);
