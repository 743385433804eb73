#include "driver/xps/filter/printticket/decimal_long.h"

#include <cstdint>

namespace {

// The white space of the C locale.
bool IsCSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

LONG ParseDecimalLong(LPCWSTR text) {
  if (!text) return 0;
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  // Unsigned arithmetic wraps by definition; the final conversion to the
  // signed type is modulo 2^32 as well (C++20).
  std::uint32_t magnitude = 0;
  for (; IsDigit(*text); ++text) magnitude = magnitude * 10u + static_cast<std::uint32_t>(*text - u'0');
  return static_cast<LONG>(negative ? 0u - magnitude : magnitude);
}
