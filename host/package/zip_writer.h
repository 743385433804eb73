#pragma once
// CZipWriter: writes a ZIP file item by item, streaming. An item's data is
// compressed as it is read from its source and goes straight to the file;
// its local header is filled in afterwards with the CRC and sizes, so no data
// descriptors are needed and memory does not grow with the item. An item
// copied as it stands (its stored bytes and CRC known) is not recompressed.
// The central directory follows the last item; the Zip64 records are added
// when a size, an offset or the number of items does not fit the classic
// fields.
//
//   local header  signature, version, flags, method, time, date, CRC,
//                 sizes (0xFFFFFFFF when in the Zip64 extra field), name, extra
//   data
//   ...
//   central directory (one header per item, with its local header's offset)
//   [Zip64 end of central directory record, Zip64 locator]
//   end of central directory record
//
// Written here over zlib rather than with minizip: minizip (1.1) keeps the
// whole central directory in memory, about a hundred bytes an item, where
// this writer spools it to a temporary file; it writes no Zip64 end records
// for more than 65,535 items when the offsets still fit, which readers that
// trust the classic count refuse; and its format limits cannot be lowered,
// so the Zip64 paths could be tested only with archives over 4 GiB.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/package/byte_source.h"
#include "host/package/output_file.h"

// Where the classic fields end. The defaults are the format's; a smaller
// value makes the writer use the Zip64 records for smaller archives.
struct ZipFormatLimits {
  std::uint64_t maxClassicValue = 0xFFFFFFFFu;  // sizes and offsets must stay below
  std::uint64_t maxClassicCount = 0xFFFFu;      // the item count must stay below
};

enum class ZipCompression { kStored, kNormal, kMaximum, kFast };

// What an item copied as it stands carries with it.
struct ZipStoredItem {
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

class CZipWriter {
 public:
  explicit CZipWriter(COutputFile& file, ZipFormatLimits limits = {});

  // Adds item name with the content of source, compressed as asked. Throws
  // CHostError (output) when the file cannot be written; errors of the
  // source pass through.
  void AddItem(std::string_view name, CByteSource& source, ZipCompression compression, std::time_t modified);

  // Adds item name whose stored bytes read delivers (it returns 0 at their
  // end), as info describes them.
  void AddStoredItem(std::string_view name, const ZipStoredItem& info,
                     const std::function<std::size_t(BYTE*, std::size_t)>& read);

  // Writes the central directory and the end records, and flushes the
  // file. No item may follow.
  void Finish();

 private:
  struct Item {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };

  // Writes item's local header; returns where its CRC field lies and whether
  // its sizes went to a Zip64 extra field.
  std::uint64_t WriteLocalHeader(const Item& item, bool zip64);
  void CompleteLocalHeader(const Item& item, std::uint64_t crcOffset, bool zip64);
  // Appends item's header to the central directory.
  void AddCentralHeader(const Item& item);
  bool Fits(std::uint64_t value) const { return value < limits_.maxClassicValue; }

  // Owns the temporary file of the central directory; fclose deletes it.
  struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };

  COutputFile& file_;
  ZipFormatLimits limits_;
  std::unique_ptr<std::FILE, FileCloser> directory_;
  std::uint64_t directorySize_ = 0;
  std::uint64_t count_ = 0;
  std::vector<BYTE> chunk_;  // reused by every item
  bool finished_ = false;
};
