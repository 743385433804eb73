/*
 * Escapes C-style text with the markup escapers. A null pointer is escaped as empty text, and the
 * escaped std::u16string is copied into a CWideBuffer.
 */
#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"

#include <string>

#include "driver/xps/filter/markup/attribute_escape.h"

namespace {

std::u16string_view ViewOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

CWideBuffer ToBuffer(const std::u16string& text) {
  CWideBuffer buffer;
  // Assign with a length still stops at the first terminator in the text.
  buffer.Assign(text.c_str(), text.size());
  return buffer;
}

}  // namespace

CWideBuffer EscapeAttributeValue(LPCWSTR text) {
  std::u16string escaped;
  AppendAttributeValue(escaped, ViewOf(text));
  return ToBuffer(escaped);
}

CWideBuffer EscapeXmlText(LPCWSTR text) {
  std::u16string escaped;
  EscapeXml(escaped, ViewOf(text));
  return ToBuffer(escaped);
}
