#pragma once
// Text written into a double-quoted attribute of the watermark markup.

#include "driver/xps/filter/common/wide_buffer.h"

// text escaped for a double-quoted attribute: "&", "<", ">" and the double
// quote become entity references, and tab, line feed and carriage return
// character references, so that a parser gives back exactly text (it would
// turn a literal one into a blank). A null text gives an empty buffer.
// Throws CXDException (E_OUTOFMEMORY).
CWideBuffer EscapeAttributeValue(LPCWSTR text);
