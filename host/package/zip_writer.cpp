/*
 * Writes a ZIP file one item at a time, streaming each item's data straight to the output and
 * leaving its central directory entry in a temporary file. AddItem writes a local header with zero
 * CRC and sizes, compresses or copies the source through a reused 64 KiB chunk, then patches the
 * header in place. AddStoredItem copies already compressed bytes whose CRC and sizes are known, so
 * its header is final at once. Finish appends the spooled directory, then the end records, and
 * must come after the last item.
 */
#include "host/package/zip_writer.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/package/host_error.h"
#include "host/package/zip_format.h"

namespace {

// Version "needed to extract" in each header: 2.0 classic, 4.5 whenever a Zip64 extra field is
// present.
constexpr std::uint16_t kVersionDefault = 20;  // deflate, folders
constexpr std::uint16_t kVersionZip64 = 45;
// General-purpose bit 11: the name is UTF-8.
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::size_t kChunk = 1 << 16;

// Little-endian fields, appended to a header under construction.
class CHeader {
 public:
  // Each value is cut to the field's width, low byte first: U16(0x1234) appends 0x34 then 0x12.
  void U16(std::uint64_t value) { Put(value, 2); }
  void U32(std::uint64_t value) { Put(value, 4); }
  void U64(std::uint64_t value) { Put(value, 8); }
  void Bytes(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  const std::vector<BYTE>& Data() const { return bytes_; }

 private:
  void Put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  std::vector<BYTE> bytes_;
};

// MS-DOS time packs hour, minute and seconds halved; 14:35:47 gives 14<<11 | 35<<5 | 23 = 29815.
// The date field counts years from 1980, so earlier times, and times localtime_r cannot convert,
// become its earliest date.
void DosTimeOf(std::time_t when, std::uint16_t* time, std::uint16_t* date) {
  std::tm local{};
  if (!localtime_r(&when, &local) || local.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  *time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  *date = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

// Only non-ASCII names get the UTF-8 flag; ASCII names need none.
bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// kNormal takes zlib's default level; kStored never gets here, since stored items skip the
// deflater.
int ZlibLevel(ZipCompression compression) {
  switch (compression) {
    case ZipCompression::kMaximum: return Z_BEST_COMPRESSION;
    case ZipCompression::kFast: return Z_BEST_SPEED;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

// General-purpose bits 1 and 2 tell readers how hard a deflated item was compressed.
std::uint16_t DeflateLevelFlags(ZipCompression compression) {
  switch (compression) {
    case ZipCompression::kMaximum: return 0x2;
    case ZipCompression::kFast: return 0x4;
    default: return 0;
  }
}

// Owns a raw deflate stream; deflateEnd frees its state.
class CDeflater {
 public:
  explicit CDeflater(int level) {
    // Negative window bits make a raw deflate stream with no zlib header or trailer; ZIP carries
    // its own CRC and sizes.
    if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();
    }
  }
  ~CDeflater() { deflateEnd(&stream_); }
  CDeflater(const CDeflater&) = delete;
  CDeflater& operator=(const CDeflater&) = delete;

  // Compresses input (finishing the stream when last) and hands every
  // produced block to sink.
  template <typename Sink>
  void Run(const BYTE* input, std::size_t size, bool last, Sink&& sink) {
    std::array<BYTE, kChunk> out;
    stream_.next_in = const_cast<BYTE*>(input);
    stream_.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    // deflate is called again while it filled the whole output block, since more output may be
    // pending, and, when finishing, until it reports the stream's end.
    do {
      stream_.next_out = out.data();
      stream_.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) throw std::logic_error("deflate stream error");
      // Called for every round, possibly with zero bytes; the sink only appends and counts.
      sink(out.data(), out.size() - stream_.avail_out);
    } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
  }

 private:
  z_stream stream_{};
};

}  // namespace

CZipWriter::CZipWriter(COutputFile& file, ZipFormatLimits limits)
    : file_(file), limits_(limits), directory_(std::tmpfile()), chunk_(kChunk) {
  if (!directory_) ThrowOutputError(file_.Path() + ": cannot create a temporary file: " + std::strerror(errno));
}

std::uint64_t CZipWriter::WriteLocalHeader(const Item& item, bool zip64) {
  CHeader header;
  header.U32(kLocalHeaderSignature);
  header.U16(zip64 ? kVersionZip64 : kVersionDefault);
  header.U16(item.flags);
  header.U16(item.method);
  header.U16(item.dosTime);
  header.U16(item.dosDate);
  // Signature, version, flags, method, time and date take 4+2+2+2+2+2 = 14 bytes, so the CRC lies
  // 14 bytes past the header's start; the two sizes follow it.
  const std::uint64_t crcOffset = item.offset + 14;
  header.U32(item.crc);
  header.U32(zip64 ? kZip64Marker32 : item.compressedSize);
  header.U32(zip64 ? kZip64Marker32 : item.size);
  header.U16(item.name.size());
  // The Zip64 extra field is 20 bytes: its id and length (4) and the two 64-bit sizes (16).
  header.U16(zip64 ? 20 : 0);
  header.Bytes(item.name);
  if (zip64) {
    header.U16(kZip64ExtraId);
    header.U16(16);
    header.U64(item.size);
    header.U64(item.compressedSize);
  }
  file_.Write(header.Data().data(), header.Data().size());
  return crcOffset;
}

void CZipWriter::CompleteLocalHeader(const Item& item, std::uint64_t crcOffset, bool zip64) {
  CHeader fields;
  fields.U32(item.crc);
  // In a classic header the CRC and both sizes are contiguous, so one 12-byte patch finishes it.
  if (!zip64) {
    fields.U32(item.compressedSize);
    fields.U32(item.size);
    file_.Patch(crcOffset, fields.Data().data(), fields.Data().size());
    return;
  }
  // With Zip64 the 32-bit sizes keep the marker, so only the CRC is patched here and the real
  // sizes go to the extra field.
  file_.Patch(crcOffset, fields.Data().data(), fields.Data().size());
  CHeader sizes;
  sizes.U64(item.size);
  sizes.U64(item.compressedSize);
  // The Zip64 extra field's sizes follow the fixed header, the name and the
  // extra field's own four-byte header.
  file_.Patch(item.offset + kLocalHeaderSize + item.name.size() + 4, sizes.Data().data(), sizes.Data().size());
}

void CZipWriter::AddItem(std::string_view name, CByteSource& source, ZipCompression compression,
                         std::time_t modified) {
  if (finished_) throw std::logic_error("item added after the central directory");
  Item item;
  item.name = std::string(name);
  item.method = compression == ZipCompression::kStored ? 0 : 8;
  item.flags = static_cast<std::uint16_t>((IsAscii(name) ? 0 : kFlagUtf8Name) |
                                          (item.method == 8 ? DeflateLevelFlags(compression) : 0));
  DosTimeOf(modified, &item.dosTime, &item.dosDate);
  item.offset = file_.Position();
  const std::uint64_t expected = source.Size();
  // Zip64 is chosen before any data is read, because the header is patched in place and cannot
  // grow afterwards. compressBound is zlib's upper bound on the deflated size, which can exceed
  // the content's own size.
  const bool zip64 = !Fits(expected) || !Fits(compressBound(static_cast<uLong>(expected)));
  const std::uint64_t crcOffset = WriteLocalHeader(item, zip64);

  // The source is read from its start, however it was used before.
  source.Rewind();
  std::vector<BYTE>& chunk = chunk_;
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t compressed = 0;
  // The sink counts every byte written, stored or deflated, as the compressed size.
  auto sink = [&](const BYTE* bytes, std::size_t size) {
    file_.Write(bytes, size);
    compressed += size;
  };
  if (item.method == 0) {
    while (std::size_t got = source.Read(chunk.data(), chunk.size())) {
      crc = crc32_z(crc, chunk.data(), got);
      item.size += got;
      sink(chunk.data(), got);
    }
  } else {
    CDeflater deflater(ZlibLevel(compression));
    while (std::size_t got = source.Read(chunk.data(), chunk.size())) {
      crc = crc32_z(crc, chunk.data(), got);
      item.size += got;
      deflater.Run(chunk.data(), got, false, sink);
    }
    // An empty last call flushes what deflate still holds and ends the stream.
    deflater.Run(nullptr, 0, true, sink);
  }
  // The header's layout was chosen from the expected size, so content of another size cannot be
  // recorded consistently.
  if (item.size != expected) {
    throw std::logic_error("content of " + item.name + " changed size while it was written");
  }
  item.crc = static_cast<std::uint32_t>(crc);
  item.compressedSize = compressed;
  CompleteLocalHeader(item, crcOffset, zip64);
  AddCentralHeader(item);
}

void CZipWriter::AddStoredItem(std::string_view name, const ZipStoredItem& info,
                               const std::function<std::size_t(BYTE*, std::size_t)>& read) {
  if (finished_) throw std::logic_error("item added after the central directory");
  Item item;
  item.name = std::string(name);
  item.method = info.method;
  item.flags = IsAscii(name) ? 0 : kFlagUtf8Name;
  DosTimeOf(info.modified, &item.dosTime, &item.dosDate);
  item.crc = info.crc;
  item.size = info.size;
  item.compressedSize = info.compressedSize;
  item.offset = file_.Position();
  // CRC and sizes come from info, so this header needs no later patch and its CRC offset is not
  // kept.
  WriteLocalHeader(item, !Fits(item.size) || !Fits(item.compressedSize));
  std::uint64_t copied = 0;
  while (std::size_t got = read(chunk_.data(), chunk_.size())) {
    file_.Write(chunk_.data(), got);
    copied += got;
  }
  // A reader delivering fewer or more bytes than info declares would leave data disagreeing with
  // both headers.
  if (copied != item.compressedSize) {
    ThrowInvalidInput("/" + item.name + ": the stored data is cut short", kHrFileCorrupt);
  }
  AddCentralHeader(item);
}

void CZipWriter::AddCentralHeader(const Item& item) {
  // Only the values that do not fit go to the Zip64 extra field, in the
  // order size, compressed size, offset.
  CHeader extra;
  // Each value is tested separately: with only the offset too large the extra field holds 8 bytes
  // and its declared length in the header is 12.
  if (!Fits(item.size)) extra.U64(item.size);
  if (!Fits(item.compressedSize)) extra.U64(item.compressedSize);
  if (!Fits(item.offset)) extra.U64(item.offset);
  // Any value moved to the extra field raises both versions to 4.5.
  const bool zip64 = !extra.Data().empty();
  CHeader header;
  header.U32(kCentralHeaderSignature);
  header.U16(zip64 ? kVersionZip64 : kVersionDefault);  // made by: MS-DOS attributes
  header.U16(zip64 ? kVersionZip64 : kVersionDefault);
  header.U16(item.flags);
  header.U16(item.method);
  header.U16(item.dosTime);
  header.U16(item.dosDate);
  header.U32(item.crc);
  header.U32(Fits(item.compressedSize) ? item.compressedSize : kZip64Marker32);
  header.U32(Fits(item.size) ? item.size : kZip64Marker32);
  header.U16(item.name.size());
  header.U16(zip64 ? extra.Data().size() + 4 : 0);
  header.U16(0);  // comment
  header.U16(0);  // disk
  header.U16(0);  // internal attributes
  header.U32(0);  // external attributes
  header.U32(Fits(item.offset) ? item.offset : kZip64Marker32);
  header.Bytes(item.name);
  if (zip64) {
    header.U16(kZip64ExtraId);
    header.U16(extra.Data().size());
    header.Bytes(std::string_view(reinterpret_cast<const char*>(extra.Data().data()), extra.Data().size()));
  }
  // Headers go to the temporary file, not the output, because the output is still receiving item
  // data.
  if (std::fwrite(header.Data().data(), 1, header.Data().size(), directory_.get()) != header.Data().size()) {
    ThrowOutputError(file_.Path() + ": cannot write the temporary central directory: " + std::strerror(errno));
  }
  // Size and count feed the end records in Finish.
  directorySize_ += header.Data().size();
  ++count_;
}

void CZipWriter::Finish() {
  // A second Finish does nothing.
  if (finished_) return;
  finished_ = true;
  // The directory starts where the last item's data ended, before the spooled headers are copied.
  const std::uint64_t directoryOffset = file_.Position();
  std::rewind(directory_.get());
  std::uint64_t copied = 0;
  while (std::size_t got = std::fread(chunk_.data(), 1, chunk_.size(), directory_.get())) {
    file_.Write(chunk_.data(), got);
    copied += got;
  }
  // A short read back would leave a directory disagreeing with the size recorded in the end
  // records.
  if (copied != directorySize_) {
    ThrowOutputError(file_.Path() + ": cannot read the temporary central directory back");
  }
  const std::uint64_t directorySize = directorySize_;
  const std::uint64_t count = count_;
  // The count test uses >= so a classic count never equals 0xFFFF, the value that sends readers to
  // the Zip64 record.
  const bool zip64 = count >= limits_.maxClassicCount || !Fits(directorySize) || !Fits(directoryOffset);

  if (zip64) {
    const std::uint64_t recordOffset = file_.Position();
    CHeader record;
    record.U32(kZip64EndSignature);
    // 44 is the record's 56 bytes less its signature and this size field.
    record.U64(44);  // size of the rest of the record
    record.U16(kVersionZip64);
    record.U16(kVersionZip64);
    // This disk and the directory's disk are both 0; the archive is one file.
    record.U32(0);
    record.U32(0);
    record.U64(count);
    record.U64(count);
    record.U64(directorySize);
    record.U64(directoryOffset);
    // The locator follows at once: disk holding the Zip64 record 0, the record's offset, one disk
    // in all.
    record.U32(kZip64LocatorSignature);
    record.U32(0);
    record.U64(recordOffset);
    record.U32(1);
    file_.Write(record.Data().data(), record.Data().size());
  }
  CHeader end;
  end.U32(kEndSignature);
  end.U16(0);
  end.U16(0);
  // Under Zip64 every classic count, size and offset holds its marker, even values that would fit.
  end.U16(zip64 ? 0xFFFF : count);
  end.U16(zip64 ? 0xFFFF : count);
  end.U32(zip64 ? kZip64Marker32 : directorySize);
  end.U32(zip64 ? kZip64Marker32 : directoryOffset);
  end.U16(0);
  file_.Write(end.Data().data(), end.Data().size());
  file_.Flush();
}
