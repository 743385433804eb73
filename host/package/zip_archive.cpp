#include "host/package/zip_archive.h"

#include <zip.h>

#include "host/package/host_error.h"
#include "host/package/part_limits.h"

namespace {

std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

std::string OpenErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text;
  switch (code) {
    case ZIP_ER_NOZIP: text = "not a ZIP package (no central directory: not a ZIP file, or cut short)"; break;
    case ZIP_ER_INCONS: text = "the ZIP structure is inconsistent (" + ErrorText(&error) + ")"; break;
    case ZIP_ER_NOENT: text = "no such file"; break;
    case ZIP_ER_EXISTS: text = "two ZIP items have the same name"; break;
    default: text = ErrorText(&error);
  }
  zip_error_fini(&error);
  return text;
}

// Whether the compressed bytes of item can hold the content it declares: a
// stored item holds exactly them, a deflated one at most what deflate can
// expand them to. A size beyond that is made up, and must not decide how
// much is read or kept.
bool CanHoldDeclaredSize(const ZipItemInfo& item) {
  if (item.method == kZipStored) return item.size == item.compressedSize;
  return item.compressedSize >= item.size / kMaxDeflateRatio + (item.size % kMaxDeflateRatio != 0);
}

}  // namespace

CZipArchive::CZipArchive(const std::string& path, const std::string& name) : name_(name.empty() ? path : name) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive_) ThrowInvalidInput(name_ + ": " + OpenErrorText(code));
  try {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    items_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t index = 0; index < count; ++index) {
      zip_stat_t stat;
      zip_stat_init(&stat);
      const char* rawName = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
      if (!rawName || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        ThrowInvalidInput(name_ + ": item " + std::to_string(index) + ": " + ErrorText(zip_get_error(archive_)));
      }
      ZipItemInfo item;
      if (stat.encryption_method != ZIP_EM_NONE) ThrowInvalidInput(name_ + ": " + rawName + ": the item is encrypted");
      if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
        ThrowInvalidInput(name_ + ": " + rawName + ": compression method " + std::to_string(stat.comp_method) +
                          " is not allowed in a package (only stored and deflated)");
      }
      item.size = stat.size;
      item.compressedSize = stat.comp_size;
      item.crc = stat.crc;
      item.method = static_cast<std::uint16_t>(stat.comp_method);
      item.modified = stat.mtime;
      if (!CanHoldDeclaredSize(item)) {
        const std::string stored = std::to_string(item.compressedSize);
        ThrowInvalidInput(name_ + ": /" + rawName + ": the ZIP item declares " + std::to_string(item.size) +
                          " bytes of content" +
                          (item.method == kZipStored ? " but stores " + stored
                                                     : ", more than its " + stored + " compressed bytes can hold"));
      }
      items_.push_back(std::move(item));
    }
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

CZipArchive::~CZipArchive() { zip_discard(archive_); }

const char* CZipArchive::ItemName(std::size_t index) const {
  const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
  return name ? name : "";
}

std::unique_ptr<CZipItemReader> CZipArchive::Open(std::size_t index, bool raw) const {
  zip_file_t* file = zip_fopen_index(archive_, index, raw ? ZIP_FL_COMPRESSED : 0);
  if (!file) {
    ThrowInvalidInput(name_ + ": " + ItemName(index) + ": " + ErrorText(zip_get_error(archive_)), kHrFileCorrupt);
  }
  return std::make_unique<CZipItemReader>(file, ItemName(index));
}

CZipItemReader::~CZipItemReader() { zip_fclose(file_); }

std::size_t CZipItemReader::Read(BYTE* buffer, std::size_t size) {
  const zip_int64_t got = zip_fread(file_, buffer, size);
  if (got < 0) {
    ThrowInvalidInput("/" + itemName_ + ": the stored data is corrupt (" + ErrorText(zip_file_get_error(file_)) + ")",
                      kHrFileCorrupt);
  }
  return static_cast<std::size_t>(got);
}
