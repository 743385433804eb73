/*
 * Converts between UTF-16 and UTF-8 for text crossing the pipeline interfaces.
 */
#include "host/pipeline/wide_text.h"

#include <climits>
#include <vector>

#include "platform/kernel/codepage.h"

std::string Utf8FromWide(LPCWSTR text) {
  if (!text || !text[0]) return {};
  // With length -1 the count includes the terminator, so 1 means empty text.
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 1) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
  bytes.pop_back();  // the terminator
  return bytes;
}

BSTR AllocWideString(std::string_view text) {
  // Empty text gives an empty string rather than null, so null means only a failure.
  if (text.empty()) return SysAllocStringLen(nullptr, 0);
  // The conversion takes an int length, so longer text is refused.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
  if (wide) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide, needed);
  return wide;
}
