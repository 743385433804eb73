/*
 * Reads and writes the fixed UTF-16 face-name fields of LOGFONTW-style structures.
 */
#include "platform/gdi/face_names.h"

#include <algorithm>

std::optional<std::u16string> FaceNameOf(const WCHAR (&field)[LF_FACESIZE]) {
  for (std::size_t length = 0; length < LF_FACESIZE; ++length) {
    if (field[length] == 0) return std::u16string(field, length);
  }
  return std::nullopt;
}

void CopyTruncated(std::u16string_view text, WCHAR* field, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t length = std::min(text.size(), capacity - 1);
  // Never keep the first half of a surrogate pair without its second.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  text.copy(field, length);
  field[length] = 0;
}
