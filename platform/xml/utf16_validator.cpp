#include "platform/xml/utf16_validator.h"

#include <cstdio>

namespace xmlsvc {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// expat's own rule for a document entity: a byte-order mark decides; else a
// zero first byte means big-endian, a zero second byte little-endian.
void CUtf16Validator::Decide(unsigned char first, unsigned char second) {
  if (first == 0xFE && second == 0xFF) {
    encoding_ = Encoding::BigEndian;
  } else if (first == 0xFF && second == 0xFE) {
    encoding_ = Encoding::LittleEndian;
  } else if (first == 0xEF && second == 0xBB) {
    encoding_ = Encoding::Other;  // UTF-8 with its byte-order mark
  } else if (first == 0) {
    encoding_ = Encoding::BigEndian;
  } else if (second == 0) {
    encoding_ = Encoding::LittleEndian;
  } else {
    encoding_ = Encoding::Other;
  }
}

std::size_t CUtf16Validator::Feed(const char* bytes, std::size_t count) {
  if (failed_) return 0;
  const std::uint64_t callStart = consumed_;
  consumed_ += count;
  for (std::size_t at = 0; at < count && encoding_ != Encoding::Other; ++at) {
    held_[heldCount_++] = static_cast<unsigned char>(bytes[at]);
    if (heldCount_ < 2) continue;
    heldCount_ = 0;
    if (encoding_ == Encoding::Undecided) {
      Decide(held_[0], held_[1]);
      if (encoding_ == Encoding::Other) break;
    }
    const char16_t unit = encoding_ == Encoding::BigEndian ? static_cast<char16_t>(held_[0] << 8 | held_[1])
                                                           : static_cast<char16_t>(held_[1] << 8 | held_[0]);
    // The unit began one byte back, which may lie in the previous call.
    if (!Take(unit, callStart + at - 1)) return bad_.offset > callStart ? bad_.offset - callStart : 0;
  }
  return count;
}

bool CUtf16Validator::Take(char16_t unit, std::uint64_t offset) {
  const bool first = firstUnit_;
  firstUnit_ = false;
  if (highSurrogate_ != 0) {
    if (!IsLowSurrogate(unit)) {
      Refuse(highSurrogate_, high_);
      return false;
    }
    highSurrogate_ = 0;
    Advance(0xFFFF);  // stands for any character but a line break: a pair is one column
    return true;
  }
  const Position here{line_, column_, offset};
  if (IsLowSurrogate(unit)) {
    Refuse(unit, here);
    return false;
  }
  if (IsHighSurrogate(unit)) {
    highSurrogate_ = unit;
    high_ = here;
    return true;
  }
  if (!(first && unit == 0xFEFF)) Advance(unit);  // the byte-order mark is not text
  return true;
}

void CUtf16Validator::Finish() {
  if (!failed_ && highSurrogate_ != 0) Refuse(highSurrogate_, high_);
}

void CUtf16Validator::Refuse(char16_t unit, const Position& where) {
  failed_ = true;
  badUnit_ = unit;
  bad_ = where;
}

void CUtf16Validator::Advance(char16_t character) {
  if (character == u'\n' && afterCarriageReturn_) {
    afterCarriageReturn_ = false;
    return;
  }
  afterCarriageReturn_ = character == u'\r';
  if (character == u'\n' || character == u'\r') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
}

std::string CUtf16Validator::Reason() const {
  if (!failed_) return {};
  char text[64];
  std::snprintf(text, sizeof text, "unpaired surrogate U+%04X in UTF-16 text", static_cast<unsigned>(badUnit_));
  return text;
}

std::string CUtf16Validator::Problem() const {
  if (!failed_) return {};
  char place[64];
  std::snprintf(place, sizeof place, " at line %ld, column %ld", bad_.line, bad_.column);
  return Reason() + place;
}

}  // namespace xmlsvc
