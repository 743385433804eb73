#pragma once
// The numbers of the ZIP format that the package reader and the package
// writer both use: record signatures, the local header's fixed size, the
// Zip64 extra field's id and the value that sends a field to a Zip64 record.

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A classic 32-bit field holding this value has its value in a Zip64 record
// (an item's extra field, or the Zip64 end record).
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
