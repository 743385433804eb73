#pragma once
// Random access to the items of a ZIP file: the central directory is read
// once (Zip64 included) into a compact index, and each item is read when
// asked for, either decompressed or as the compressed bytes it is stored as
// (so that an unchanged part can be copied without recompressing it).
//
// The index keeps a few dozen bytes an item besides its name, and no heap
// block of its own: a job of many pages has tens of thousands of items, and
// the index lives as long as the job.
//
// One archive is used from one thread at a time.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/com/types.h"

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
  // missing or unreadable, not a ZIP file, truncated, inconsistent, spread
  // over several disks, two items of the same name, an encrypted item, an
  // item stored with a method other than stored or deflated, an item
  // declaring more content than its data can hold.
  explicit CZipArchive(const std::string& path, const std::string& name = {});
  ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  // The file as messages name it.
  const std::string& Name() const { return name_; }
  const std::vector<ZipItemInfo>& Items() const { return items_; }
  // The name bytes of item index as stored.
  const char* ItemName(std::size_t index) const;

  // A reader over item index: its content, or with raw its stored bytes.
  // Throws CHostError (invalid input) when the item's local header is
  // missing or disagrees with the central directory.
  std::unique_ptr<CZipItemReader> Open(std::size_t index, bool raw) const;

 private:
  void ReadCentralDirectory(std::uint64_t offset, std::uint64_t size, std::uint64_t count);
  void RefuseDuplicateNames() const;
  // Exactly size bytes at offset; throws when the file ends before them.
  void ReadAt(std::uint64_t offset, BYTE* buffer, std::size_t size) const;
  // Up to size bytes at offset; fewer only at the end of the file.
  std::size_t ReadSomeAt(std::uint64_t offset, BYTE* buffer, std::size_t size) const;
  [[noreturn]] void Inconsistent(const std::string& why) const;

  friend class CZipItemReader;

  std::string name_;
  int file_ = -1;  // closed by the destructor
  std::uint64_t fileSize_ = 0;
  // Where the items' data ends: no item's data may run into the central
  // directory.
  std::uint64_t dataEnd_ = 0;
  std::vector<ZipItemInfo> items_;
  std::vector<std::uint64_t> localHeaders_;  // offset of each item's local header
  std::vector<std::uint32_t> nameOffsets_;   // into names_, each name NUL-terminated
  std::string names_;
};

class CZipItemReader {
 public:
  CZipItemReader(const CZipArchive& archive, std::size_t index, std::uint64_t dataOffset, bool raw);
  ~CZipItemReader();
  CZipItemReader(const CZipItemReader&) = delete;
  CZipItemReader& operator=(const CZipItemReader&) = delete;

  // Up to size bytes; 0 at the end. Throws CHostError (invalid input) naming
  // the item when its data is corrupt or cut short.
  std::size_t Read(BYTE* buffer, std::size_t size);

 private:
  std::size_t ReadStored(BYTE* buffer, std::size_t size);
  std::size_t Inflate(BYTE* buffer, std::size_t size);
  void Count(const BYTE* bytes, std::size_t size);
  [[noreturn]] void Corrupt(const char* why) const;

  const CZipArchive& archive_;
  const ZipItemInfo& item_;
  const char* itemName_;
  std::uint64_t next_;        // file offset of the next stored byte
  std::uint64_t storedLeft_;  // stored bytes not read yet
  bool raw_;
  bool inflating_ = false;  // stream_ is initialised
  bool ended_ = false;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  std::unique_ptr<BYTE[]> input_;  // compressed bytes fed to stream_
  z_stream stream_{};
};
