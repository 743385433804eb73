#pragma once
// Random access to the items of a ZIP file, through libzip: the central
// directory is read once (Zip64 included), and each item is read when asked
// for, either decompressed or as the compressed bytes it is stored as (so
// that an unchanged part can be copied without recompressing it).
//
// One archive is used from one thread at a time.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/types.h"

struct zip;
struct zip_file;

inline constexpr std::uint16_t kZipStored = 0;
inline constexpr std::uint16_t kZipDeflated = 8;

struct ZipItemInfo {
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = kZipStored;
  std::time_t modified = 0;
};

class CZipItemReader;

class CZipArchive {
 public:
  // Opens path read-only and checks the archive's consistency. Throws
  // CHostError (invalid input) naming the file (as name, when given):
  // missing or unreadable, not a ZIP file, truncated, inconsistent, an
  // encrypted item, an item stored with a method other than stored or
  // deflated, an item declaring more content than its data can hold.
  explicit CZipArchive(const std::string& path, const std::string& name = {});
  ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  // The file as messages name it.
  const std::string& Name() const { return name_; }
  const std::vector<ZipItemInfo>& Items() const { return items_; }
  // The name bytes of item index as stored (libzip keeps them while the
  // archive is open, so they are not copied).
  const char* ItemName(std::size_t index) const;

  // A reader over item index: its content, or with raw its stored bytes.
  std::unique_ptr<CZipItemReader> Open(std::size_t index, bool raw) const;

 private:
  std::string name_;
  zip* archive_ = nullptr;  // zip_discard frees it
  std::vector<ZipItemInfo> items_;
};

class CZipItemReader {
 public:
  CZipItemReader(zip_file* file, std::string itemName) : file_(file), itemName_(std::move(itemName)) {}
  ~CZipItemReader();
  CZipItemReader(const CZipItemReader&) = delete;
  CZipItemReader& operator=(const CZipItemReader&) = delete;

  // Up to size bytes; 0 at the end. Throws CHostError (invalid input) naming
  // the item when its data is corrupt or cut short.
  std::size_t Read(BYTE* buffer, std::size_t size);

 private:
  zip_file* file_;  // zip_fclose frees it
  std::string itemName_;
};
