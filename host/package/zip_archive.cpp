/*
 * Reads a ZIP package from a file descriptor with pread. The constructor finds the end record (and
 * the Zip64 end record when its locator sits just before it), requires a single disk, then parses
 * the central directory in bounded chunks into parallel arrays: item info, local header offsets,
 * and offsets into one string of NUL-ended names. It then refuses duplicate names. Open checks an
 * item's local header against the central directory and returns a CZipItemReader, which yields
 * either the stored bytes as they are or the inflated content. When asked to read past the end,
 * the reader checks the content's size and CRC against the directory.
 */
#include "host/package/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "host/package/host_error.h"
#include "host/package/part_limits.h"
#include "host/package/zip_format.h"

namespace {

constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kEncryptedFlag = 1 << 0;
constexpr std::uint16_t kDataDescriptorFlag = 1 << 3;
// A 16-bit field holding this value has its real value in the Zip64 extra field; the disk number
// check accepts it as well as zero.
constexpr std::uint16_t kInZip64Extra16 = 0xFFFF;
// Large enough for any central directory record (three 16-bit lengths).
constexpr std::size_t kDirectoryChunk = 256 * 1024;
constexpr std::size_t kInputChunk = 64 * 1024;

const char kNotAZip[] = "not a ZIP package (no central directory: not a ZIP file, or cut short)";

// Little-endian: the loop runs from the last byte down, shifting left each time, so bytes {0x34,
// 0x12} give 0x1234.
std::uint64_t Get(const BYTE* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}
std::uint16_t Get16(const BYTE* bytes) { return static_cast<std::uint16_t>(Get(bytes, 2)); }
std::uint32_t Get32(const BYTE* bytes) { return static_cast<std::uint32_t>(Get(bytes, 4)); }
std::uint64_t Get64(const BYTE* bytes) { return Get(bytes, 8); }

// The file's DOS time, taken as local time as writers record it.
std::time_t TimeOfDos(std::uint16_t time, std::uint16_t date) {
  // The date packs years since 1980, month and day; the time packs hour, minute and seconds
  // halved, so seconds always come out even. tm_isdst of -1 lets mktime decide daylight saving.
  std::tm local{};
  local.tm_year = ((date >> 9) & 0x7F) + 80;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = (time >> 11) & 0x1F;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time << 1) & 0x3E;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Sizes of an item, with those too large for 32 bits taken from the Zip64
// extra field (which holds only the fields marked as being there, in this
// order). Returns false when the extra field lacks one of them.
struct ItemSizes {
  std::uint64_t size;
  std::uint64_t compressedSize;
  std::uint64_t localHeader;
};
// Walks the extra field's records (16-bit id, 16-bit size, data). In the Zip64 record, each 32-bit
// field that holds the marker has one 8-byte value, in the order size, compressed size, local
// header. For example, with size and local header marked, a 16-byte record gives its first value
// to size and its second to localHeader. A record running past length fails.
bool ReadZip64Extra(const BYTE* extra, std::size_t length, bool wantLocalHeader, ItemSizes* sizes) {
  for (std::size_t at = 0; at + 4 <= length;) {
    const std::uint16_t id = Get16(extra + at);
    const std::size_t size = Get16(extra + at + 2);
    const BYTE* field = extra + at + 4;
    if (at + 4 + size > length) return false;
    if (id == kZip64ExtraId) {
      std::size_t used = 0;
      for (std::uint64_t* value : {&sizes->size, &sizes->compressedSize, &sizes->localHeader}) {
        // Local headers carry no offset, so the third field is never looked for there.
        if (value == &sizes->localHeader && !wantLocalHeader) break;
        if (*value != kZip64Marker32) continue;
        if (used + 8 > size) return false;
        *value = Get64(field + used);
        used += 8;
      }
      return true;
    }
    at += 4 + size;
  }
  // With no Zip64 record, sizes are only usable when none of them carries the marker.
  return sizes->size != kZip64Marker32 && sizes->compressedSize != kZip64Marker32 &&
         (!wantLocalHeader || sizes->localHeader != kZip64Marker32);
}

// Whether the compressed bytes of item can hold the content it declares: a
// stored item holds exactly them, a deflated one at most what deflate can
// expand them to. A size beyond that is made up, and must not decide how
// much is read or kept.
bool CanHoldDeclaredSize(const ZipItemInfo& item) {
  if (item.method == kZipStored) return item.size == item.compressedSize;
  // This is a rounded-up size / kMaxDeflateRatio. If the ratio were 1000, 2500 declared bytes
  // would need at least 3 compressed bytes.
  return item.compressedSize >= item.size / kMaxDeflateRatio + (item.size % kMaxDeflateRatio != 0);
}

}  // namespace

CZipArchive::CZipArchive(const std::string& path, const std::string& name) : name_(name.empty() ? path : name) {
  file_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file_ < 0) {
    ThrowInvalidInput(name_ + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno)));
  }
  try {
    struct stat status {};
    if (fstat(file_, &status) != 0) ThrowInvalidInput(name_ + ": " + std::strerror(errno));
    // Anything but a regular file is refused, since the end record is found from the file size and
    // read at fixed offsets.
    if (!S_ISREG(status.st_mode)) ThrowInvalidInput(name_ + ": not a regular file");
    fileSize_ = static_cast<std::uint64_t>(status.st_size);

    // The end record is the last thing in the file but for a comment of up
    // to 64 KiB; the nearest signature to the end whose record fits is it.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize_, kEndSize + kMaxCommentSize));
    // The tail is the whole file when it is shorter than the largest possible end record.
    std::vector<BYTE> bytes(tail);
    ReadAt(fileSize_ - tail, bytes.data(), tail);
    std::size_t end = tail;
    // The scan starts at the last offset where a whole fixed record fits and moves backwards. A
    // signature counts only when its comment length, at byte 20, keeps the record inside the tail.
    // A file under 22 bytes skips the loop and is refused below.
    for (std::size_t at = tail >= kEndSize ? tail - kEndSize + 1 : 0; at-- > 0;) {
      if (Get32(&bytes[at]) == kEndSignature && at + kEndSize + Get16(&bytes[at + 20]) <= tail) {
        end = at;
        break;
      }
    }
    if (end == tail) ThrowInvalidInput(name_ + ": " + kNotAZip);
    const BYTE* record = &bytes[end];
    // The end record's offset in the file, not in the tail buffer.
    const std::uint64_t endOffset = fileSize_ - tail + end;
    std::uint64_t disk = Get16(record + 4), directoryDisk = Get16(record + 6);
    std::uint64_t countHere = Get16(record + 8), count = Get16(record + 10);
    std::uint64_t directorySize = Get32(record + 12), directoryOffset = Get32(record + 16);
    // dataEnd_ shrinks step by step: first to the end record, then to the Zip64 end record, then
    // to the directory's start. It bounds every item's data.
    dataEnd_ = endOffset;

    BYTE locator[kZip64LocatorSize];
    if (endOffset >= kZip64LocatorSize) {
      ReadAt(endOffset - kZip64LocatorSize, locator, sizeof(locator));
      if (Get32(locator) == kZip64LocatorSignature) {
        const std::uint64_t zip64End = Get64(locator + 8);
        // The locator's disk of the Zip64 end record must be 0, and its disk count must be at most
        // 1.
        if (Get32(locator + 4) != 0 || Get32(locator + 16) > 1) {
          ThrowInvalidInput(name_ + ": the ZIP file spans several disks, which a package may not");
        }
        // The Zip64 end record must lie wholly before the locator. The test subtracts rather than
        // adds, so a huge offset cannot overflow.
        if (zip64End > endOffset - kZip64LocatorSize || endOffset - kZip64LocatorSize - zip64End < kZip64EndSize) {
          Inconsistent("the Zip64 end record is out of place");
        }
        BYTE zip64[kZip64EndSize];
        ReadAt(zip64End, zip64, sizeof(zip64));
        if (Get32(zip64) != kZip64EndSignature) Inconsistent("no Zip64 end record where its locator points");
        disk = Get32(zip64 + 16);
        directoryDisk = Get32(zip64 + 20);
        countHere = Get64(zip64 + 24);
        count = Get64(zip64 + 32);
        directorySize = Get64(zip64 + 40);
        directoryOffset = Get64(zip64 + 48);
        dataEnd_ = zip64End;
      }
    }
    // On a single disk, the items on this disk are all the items.
    if (disk != 0 || directoryDisk != 0 || countHere != count) {
      ThrowInvalidInput(name_ + ": the ZIP file spans several disks, which a package may not");
    }
    // The directory must end exactly where the end records begin, with no gap.
    if (directoryOffset > dataEnd_ || directorySize != dataEnd_ - directoryOffset) {
      // A file cut short loses its start together with the directory it
      // points to, which is what a reader sees here.
      if (directoryOffset > dataEnd_) ThrowInvalidInput(name_ + ": " + kNotAZip);
      Inconsistent("the central directory is not where the end record says");
    }
    // From here on, no item's data may reach into the directory.
    dataEnd_ = directoryOffset;
    ReadCentralDirectory(directoryOffset, directorySize, count);
    RefuseDuplicateNames();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    close(file_);
    throw;
  }
}

CZipArchive::~CZipArchive() { close(file_); }

void CZipArchive::ReadCentralDirectory(std::uint64_t offset, std::uint64_t size, std::uint64_t count) {
  // Every record takes at least 46 bytes, so a larger count cannot fit. The check also keeps the
  // reserve calls below from trusting a made-up count.
  if (count > size / kCentralHeaderSize) Inconsistent("the central directory is too short for its items");
  if (size > std::numeric_limits<std::uint32_t>::max()) Inconsistent("the central directory is too large");
  items_.reserve(static_cast<std::size_t>(count));
  localHeaders_.reserve(static_cast<std::size_t>(count));
  nameOffsets_.reserve(static_cast<std::size_t>(count));
  // At most the directory less its fixed fields, so that it never grows
  // to twice what the names need.
  names_.reserve(static_cast<std::size_t>(size - count * kCentralHeaderSize + count));

  // One chunk holds any record: 46 bytes plus three 16-bit lengths is under 200 KiB.
  std::vector<BYTE> chunk(kDirectoryChunk);
  std::size_t held = 0, at = 0;  // chunk[at, held) is read and not parsed yet
  std::uint64_t next = offset;   // file offset of chunk[held]
  const std::uint64_t end = offset + size;
  // Makes want bytes of the directory available at chunk[at].
  auto need = [&](std::size_t want) {
    if (held - at >= want) return;
    std::memmove(chunk.data(), &chunk[at], held - at);
    held -= at;
    at = 0;
    const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size() - held, end - next));
    ReadAt(next, &chunk[held], more);
    held += more;
    next += more;
    if (held < want) Inconsistent("the central directory ends inside an item's record");
  };

  for (std::uint64_t index = 0; index < count; ++index) {
    need(kCentralHeaderSize);
    const BYTE* header = &chunk[at];
    if (Get32(header) != kCentralHeaderSignature) Inconsistent("item " + std::to_string(index) + " has no header");
    const std::uint16_t flags = Get16(header + 8);
    const std::uint16_t method = Get16(header + 10);
    const std::size_t nameLength = Get16(header + 28), extraLength = Get16(header + 30);
    // The record ends after its name, its extra field and its comment, whose length is at byte 32.
    const std::size_t recordSize = kCentralHeaderSize + nameLength + extraLength + Get16(header + 32);
    need(recordSize);
    // need may have moved the bytes, so the pointer is taken again.
    header = &chunk[at];
    const char* rawName = reinterpret_cast<const char*>(header + kCentralHeaderSize);
    // Names are kept as stored, up to a NUL as C strings end.
    const std::string_view itemName(rawName, strnlen(rawName, nameLength));
    // Each name is followed by a NUL, so ItemName can hand out a C string into names_.
    nameOffsets_.push_back(static_cast<std::uint32_t>(names_.size()));
    names_.append(itemName);
    names_.push_back('\0');

    // The fields lie as uncompressed size at 24, compressed size at 20 and local header offset at
    // 42.
    ItemSizes sizes{Get32(header + 24), Get32(header + 20), Get32(header + 42)};
    if ((sizes.size == kZip64Marker32 || sizes.compressedSize == kZip64Marker32 ||
         sizes.localHeader == kZip64Marker32) &&
        !ReadZip64Extra(header + kCentralHeaderSize + nameLength, extraLength, true, &sizes)) {
      Inconsistent(std::string(itemName) + ": its Zip64 extra field lacks a size");
    }
    // This is the item's disk number start.
    if (Get16(header + 34) != 0 && Get16(header + 34) != kInZip64Extra16) {
      ThrowInvalidInput(name_ + ": the ZIP file spans several disks, which a package may not");
    }
    if (flags & kEncryptedFlag) ThrowInvalidInput(name_ + ": " + std::string(itemName) + ": the item is encrypted");
    if (method != kZipStored && method != kZipDeflated) {
      ThrowInvalidInput(name_ + ": " + std::string(itemName) + ": compression method " + std::to_string(method) +
                        " is not allowed in a package (only stored and deflated)");
    }
    ZipItemInfo item;
    item.size = sizes.size;
    item.compressedSize = sizes.compressedSize;
    item.crc = Get32(header + 16);
    item.method = method;
    item.modified = TimeOfDos(Get16(header + 12), Get16(header + 14));
    // The declared size is checked before anything uses it to decide how much to read.
    if (!CanHoldDeclaredSize(item)) {
      const std::string stored = std::to_string(item.compressedSize);
      ThrowInvalidInput(name_ + ": /" + std::string(itemName) + ": the ZIP item declares " + std::to_string(item.size) +
                        " bytes of content" +
                        (item.method == kZipStored ? " but stores " + stored
                                                   : ", more than its " + stored + " compressed bytes can hold"));
    }
    // The local header, name and data must end before the directory. The local extra length is
    // unknown here, so Open checks it again. Each subtraction follows a comparison that keeps it
    // from wrapping.
    if (sizes.localHeader > dataEnd_ || dataEnd_ - sizes.localHeader < kLocalHeaderSize + nameLength ||
        dataEnd_ - sizes.localHeader - kLocalHeaderSize - nameLength < item.compressedSize) {
      Inconsistent(std::string(itemName) + ": the item's data does not fit before the central directory");
    }
    items_.push_back(item);
    localHeaders_.push_back(sizes.localHeader);
    at += recordSize;
  }
  // Every byte of the directory must belong to a counted record.
  if (at != held || next != end) Inconsistent("the central directory holds more than its items");
  names_.shrink_to_fit();
}

// Indices are sorted by name, so equal names become neighbours. Names are compared byte for byte
// as stored.
void CZipArchive::RefuseDuplicateNames() const {
  std::vector<std::uint32_t> order(items_.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = static_cast<std::uint32_t>(index);
  auto nameOf = [&](std::uint32_t index) { return std::string_view(ItemName(index)); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); });
  const auto twice = std::adjacent_find(order.begin(), order.end(),
                                        [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) == nameOf(b); });
  if (twice != order.end()) ThrowInvalidInput(name_ + ": two ZIP items have the same name");
}

const char* CZipArchive::ItemName(std::size_t index) const {
  // An index out of range gives an empty name.
  return index < nameOffsets_.size() ? names_.data() + nameOffsets_[index] : "";
}

std::unique_ptr<CZipItemReader> CZipArchive::Open(std::size_t index, bool raw) const {
  const ZipItemInfo& item = items_.at(index);
  const std::string itemName = ItemName(index);
  auto mismatch = [&](const char* why) {
    ThrowInvalidInput(name_ + ": " + itemName + ": the ZIP structure is inconsistent (" + why + ")", kHrFileCorrupt);
  };
  const std::uint64_t offset = localHeaders_[index];
  BYTE header[kLocalHeaderSize];
  ReadAt(offset, header, sizeof(header));
  if (Get32(header) != kLocalHeaderSignature) mismatch("no local header where the central directory points");
  const std::uint16_t flags = Get16(header + 6);
  const std::size_t nameLength = Get16(header + 26), extraLength = Get16(header + 28);
  // The local extra field's length need not match the central one.
  std::vector<BYTE> nameAndExtra(nameLength + extraLength);
  ReadAt(offset + kLocalHeaderSize, nameAndExtra.data(), nameAndExtra.size());
  const char* localName = reinterpret_cast<const char*>(nameAndExtra.data());
  if (std::string_view(localName, strnlen(localName, nameLength)) != itemName || Get16(header + 8) != item.method ||
      (flags & kEncryptedFlag)) {
    mismatch("the local header does not match the central directory");
  }
  // With a data descriptor, the local header's CRC and sizes are written after the data, so only
  // the central directory's values are used.
  if (!(flags & kDataDescriptorFlag)) {
    ItemSizes sizes{Get32(header + 22), Get32(header + 18), 0};
    if ((sizes.size == kZip64Marker32 || sizes.compressedSize == kZip64Marker32) &&
        !ReadZip64Extra(nameAndExtra.data() + nameLength, extraLength, false, &sizes)) {
      mismatch("the local header's Zip64 extra field lacks a size");
    }
    if (Get32(header + 14) != item.crc || sizes.size != item.size || sizes.compressedSize != item.compressedSize) {
      mismatch("the local header does not match the central directory");
    }
  }
  // The data starts after the local name and extra field, not the central ones.
  const std::uint64_t dataOffset = offset + kLocalHeaderSize + nameLength + extraLength;
  if (dataOffset > dataEnd_ || dataEnd_ - dataOffset < item.compressedSize) {
    mismatch("the item's data does not fit before the central directory");
  }
  return std::make_unique<CZipItemReader>(*this, index, dataOffset, raw);
}

void CZipArchive::ReadAt(std::uint64_t offset, BYTE* buffer, std::size_t size) const {
  // A short read means the file ended, which is reported like a file cut short.
  if (ReadSomeAt(offset, buffer, size) != size) ThrowInvalidInput(name_ + ": " + kNotAZip, kHrFileCorrupt);
}

// Retries reads interrupted by a signal and stops early only at end of file. pread leaves the file
// position alone, so readers of one archive do not disturb each other.
std::size_t CZipArchive::ReadSomeAt(std::uint64_t offset, BYTE* buffer, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(file_, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowInvalidInput(name_ + ": cannot be read (" + std::strerror(errno) + ")");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void CZipArchive::Inconsistent(const std::string& why) const {
  ThrowInvalidInput(name_ + ": the ZIP structure is inconsistent (" + why + ")");
}

CZipItemReader::CZipItemReader(const CZipArchive& archive, std::size_t index, std::uint64_t dataOffset, bool raw)
    : archive_(archive),
      item_(archive.items_[index]),
      itemName_(archive.ItemName(index)),
      next_(dataOffset),
      storedLeft_(item_.compressedSize),
      raw_(raw) {
  // Raw readers and stored items need no inflater.
  if (raw_ || item_.method == kZipStored) return;
  input_ = std::make_unique<BYTE[]>(kInputChunk);
  // A negative window size makes zlib expect raw deflate data with no zlib header, as ZIP stores
  // it.
  if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  inflating_ = true;
}

CZipItemReader::~CZipItemReader() {
  if (inflating_) inflateEnd(&stream_);
}

std::size_t CZipItemReader::Read(BYTE* buffer, std::size_t size) {
  if (size == 0) return 0;
  // Raw reads return the stored bytes with no checksum or size check.
  if (raw_) return ReadStored(buffer, size);
  const std::size_t got = inflating_ ? Inflate(buffer, size) : ReadStored(buffer, size);
  Count(buffer, got);
  // The end of the content: it must be what the central directory says.
  if (got == 0 && (produced_ != item_.size || crc_ != item_.crc)) Corrupt("it does not match its checksum");
  return got;
}

std::size_t CZipItemReader::ReadStored(BYTE* buffer, std::size_t size) {
  // At most what is left of the item's stored bytes, so zero at its end.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, storedLeft_));
  const std::size_t got = archive_.ReadSomeAt(next_, buffer, want);
  if (got != want) Corrupt("the file ends inside it");
  next_ += got;
  storedLeft_ -= got;
  return got;
}

std::size_t CZipItemReader::Inflate(BYTE* buffer, std::size_t size) {
  // More than the declared size is corrupt already, so no more than that is
  // ever produced.
  const std::uint64_t room = item_.size - produced_ + 1;
  stream_.next_out = buffer;
  stream_.avail_out = static_cast<uInt>(std::min<std::uint64_t>({size, room, std::numeric_limits<uInt>::max()}));
  const uInt offered = stream_.avail_out;
  // The loop stops once any output appears or the stream ends, so a call may return fewer bytes
  // than asked for. After the end it returns zero.
  while (!ended_ && stream_.avail_out == offered) {
    if (stream_.avail_in == 0) {
      // Inflate wants more input but all stored bytes are used.
      if (storedLeft_ == 0) Corrupt("its compressed data ends early");
      stream_.next_in = input_.get();
      stream_.avail_in = static_cast<uInt>(ReadStored(input_.get(), kInputChunk));
    }
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK) {
      Corrupt(status == Z_MEM_ERROR ? "out of memory" : "its compressed data is invalid");
    }
  }
  const std::size_t got = offered - stream_.avail_out;
  if (produced_ + got > item_.size) Corrupt("it holds more than its declared size");
  return got;
}

void CZipItemReader::Count(const BYTE* bytes, std::size_t size) {
  // A running CRC over all content returned so far, compared with the directory's at the end.
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, bytes, size));
  produced_ += size;
}

void CZipItemReader::Corrupt(const char* why) const {
  // The message names the item as a part name, with a leading slash.
  ThrowInvalidInput(std::string("/") + itemName_ + ": the stored data is corrupt (" + why + ")", kHrFileCorrupt);
}
