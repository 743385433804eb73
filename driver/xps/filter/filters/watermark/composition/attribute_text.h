#pragma once
// Text written into a double-quoted attribute of the watermark markup, by
// the same rules as the page re-serialiser writes attribute values back
// (driver/xps/filter/markup/attribute_escape.h), in the buffer the markup
// builders format with.

#include "driver/xps/filter/common/wide_buffer.h"

// text escaped for a double-quoted attribute: "&", "<" and the double quote
// as entity references, tab, line feed and carriage return as character
// references (a parser would turn a literal one into a blank), so that the
// attribute parses back to exactly text. A null text gives an empty buffer.
// Throws CXDException (E_OUTOFMEMORY) or std::bad_alloc.
CWideBuffer EscapeAttributeValue(LPCWSTR text);

// The same with the five predefined entities ("&", "<", ">", the double
// quote and "'"), the rule for a Glyphs element's UnicodeString.
CWideBuffer EscapeXmlText(LPCWSTR text);
