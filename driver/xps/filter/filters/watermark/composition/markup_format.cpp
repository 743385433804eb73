#include "driver/xps/filter/filters/watermark/composition/markup_format.h"

#include <algorithm>

#include "driver/xps/filter/common/xd_exception.h"

namespace {

// The percentages the ticket reader hands on unlimited, brought into 0..100.
double Percent(LONG value) { return static_cast<double>(std::clamp<LONG>(value, 0, 100)); }

}  // namespace

CWideBuffer FormatNumber(double value) {
  CWideBuffer text;
  text.Format(u"%.6f", value);
  return text;
}

CWideBuffer FormatEffectiveColor(const WatermarkSettings& settings) {
  CWideBuffer text;
  if (settings.colorMode != 0) {
    // Computed in double and truncated: density 50 is 127.5, so the grey is
    // 255 - 127 = 0x80.
    const int grey = 255 - static_cast<int>(Percent(settings.density) / 100 * 255);
    text.Format(u"#%02X%02X%02X", grey, grey, grey);
    return text;
  }
  if (settings.color.IsEmpty()) ThrowHResult(E_INVALIDARG);
  text.Assign(settings.color.Get());
  return text;
}

CWideBuffer FormatOpacity(const WatermarkSettings& settings) {
  return FormatNumber(1 - Percent(settings.transparency) / 100);
}
