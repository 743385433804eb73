#pragma once
// Face names as they travel in a LOGFONTW: at most LF_FACESIZE - 1 UTF-16
// units and a terminator.

#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

// The name in a face-name field; none when the field has no terminator.
std::optional<std::u16string> FaceNameOf(const WCHAR (&field)[LF_FACESIZE]);

// Copies text into a fixed field of capacity units, terminated; text that
// does not fit is cut at a code-point boundary.
void CopyTruncated(std::u16string_view text, WCHAR* field, std::size_t capacity);
