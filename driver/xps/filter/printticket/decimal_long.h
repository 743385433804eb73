#pragma once
// Decimal text to a 32-bit signed integer with the C library's rules for a
// signed long: leading white space skipped, an optional sign, digits up to the
// first non-digit, and no digits give 0. Overflow wraps modulo 2^32 instead
// of saturating, so an out-of-range ticket value reads the same on every
// platform. Only ASCII white space and digits count, whatever the locale.

#include "platform/com/types.h"

LONG ParseDecimalLong(LPCWSTR text);
