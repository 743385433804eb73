#include "host/package/font_obfuscation.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<FontObfuscationKey> FontObfuscationKeyOf(std::string_view partName) {
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is the file name.
  std::string_view stem = partName.substr(partName.rfind('/') + 1);
  stem = stem.substr(0, stem.find('.'));
  if (stem.size() == 38 && stem.front() == '{' && stem.back() == '}') stem = stem.substr(1, 36);
  // 8-4-4-4-12 hex digits.
  if (stem.size() != 36) return std::nullopt;
  FontObfuscationKey key{};
  int digits = 0;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (stem[i] != '-') return std::nullopt;
      continue;
    }
    const int value = HexValue(stem[i]);
    if (value < 0) return std::nullopt;
    // Two hex digits fill one byte, the first as the high nibble: digits 0 and 1 give key[0], and
    // 32 digits fill all 16 bytes.
    key[digits / 2] = static_cast<BYTE>(key[digits / 2] << 4 | value);
    ++digits;
  }
  return key;
}

void ApplyFontObfuscation(const FontObfuscationKey& key, std::uint64_t position, BYTE* data, std::size_t size) {
  for (std::size_t i = 0; i < size && position + i < kObfuscatedLength; ++i) {
    const std::size_t at = static_cast<std::size_t>(position + i);
    data[i] ^= key[15 - at % 16];
  }
}

std::size_t CFontObfuscatingSource::Read(BYTE* buffer, std::size_t size) {
  const std::size_t got = source_->Read(buffer, size);
  ApplyFontObfuscation(key_, position_, buffer, got);
  position_ += got;
  return got;
}

void CFontObfuscatingSource::Rewind() {
  source_->Rewind();
  position_ = 0;
}
