#pragma once
// The font obfuscation of XPS packages. An obfuscated font part is named
// with a GUID ("/Resources/0B2C...-....odttf"); its first 32 bytes are XORed
// with a 16-byte key made from that GUID: the key is the GUID's 32 hex
// digits taken in pairs in the order they are written, and byte i of each
// 16-byte half is combined with key byte 15 - i. Applying it twice restores
// the font.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/com/types.h"

using FontObfuscationKey = std::array<BYTE, 16>;

// The number of leading bytes the obfuscation changes.
inline constexpr std::size_t kObfuscatedLength = 32;

// The key from the file name of partName ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
// before the extension, braces allowed, hex digits of either case), or
// nothing when the name carries no GUID.
std::optional<FontObfuscationKey> FontObfuscationKeyOf(std::string_view partName);

// XORs the bytes of data, which start at offset position of the font, that
// fall within its first kObfuscatedLength bytes.
void ApplyFontObfuscation(const FontObfuscationKey& key, std::uint64_t position, BYTE* data, std::size_t size);

#include <memory>

#include "host/package/byte_source.h"

// Content read through the obfuscation: the first bytes of source come out
// XORed with key. Reading an obfuscated font through it gives the plain font,
// and the other way round.
class CFontObfuscatingSource final : public CByteSource {
 public:
  CFontObfuscatingSource(std::unique_ptr<CByteSource> source, const FontObfuscationKey& key)
      : source_(std::move(source)), key_(key) {}
  std::uint64_t Size() const override { return source_->Size(); }
  std::size_t Read(BYTE* buffer, std::size_t size) override;
  void Rewind() override;

 private:
  std::unique_ptr<CByteSource> source_;
  FontObfuscationKey key_;
  std::uint64_t position_ = 0;
};
