#pragma once
// The fixed text forms of the values the watermark markup carries, so that
// the markup is the same to the character on every machine: real numbers
// with six decimals, colours as "#RRGGBB", and the opacity.
//
// Each returns its text in a new buffer and throws CXDException
// (E_OUTOFMEMORY) when the text cannot be stored; the markup builders catch
// it and return its HRESULT.

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/printticket/watermark_settings.h"

// value as "%.6f" writes it in the C locale: an optional minus sign, the
// integer part, a point and exactly six decimals; no grouping, no exponent.
// 16 gives "16.000000"; -0.0000001 gives "-0.000000".
CWideBuffer FormatNumber(double value);

// The colour the text and its frame are drawn in. Density mode (colorMode
// not 0): the grey 255 - trunc(density / 100 * 255) three times as
// "#%02X%02X%02X", black at 100; a density outside 0..100 counts as the
// nearer end, so the grey stays a colour (the ticket reader does not limit
// it). Colour mode: the settings' colour text unchanged, whatever its case;
// an empty colour throws E_INVALIDARG, since no reader could draw it.
CWideBuffer FormatEffectiveColor(const WatermarkSettings& settings);

// FormatNumber(1 - transparency / 100): 0 gives "1.000000", 100 gives
// "0.000000". A transparency outside 0..100 counts as the nearer end: an
// opacity outside 0..1 is not valid markup.
CWideBuffer FormatOpacity(const WatermarkSettings& settings);
