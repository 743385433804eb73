/*
 * Opens one face of a font file for sharing. Open gets the process's single FreeType library, maps
 * the whole file read-only, and creates the FreeType face from that mapping under the library's
 * lock. It then copies the face's metric tables. Each CFontFace holds a reference to the library
 * and owns its mapping, so both live until its destructor has closed the face. Failures, running
 * out of memory included, come back as a null face with a Win32 error code.
 */
#include "platform/gdi/font_face.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <new>

#include "platform/com/hresult.h"

// The process's one FreeType library. FreeType lets several threads use
// faces of one library, each face by one thread at a time, provided that
// making and discarding faces is serialised: that is what the lock is for.
class CFreeTypeLibrary {
 public:
  // Null when FreeType cannot start (out of memory); a later call tries
  // again.
  static std::shared_ptr<CFreeTypeLibrary> Instance() {
    static std::mutex mutex;
    static std::shared_ptr<CFreeTypeLibrary> instance;
    // The lock makes two threads arriving first share one library. A failed Make leaves instance
    // null, so the failure is not remembered and the next call tries again.
    std::lock_guard<std::mutex> lock(mutex);
    if (!instance) instance = Make();
    return instance;
  }

  ~CFreeTypeLibrary() { FT_Done_FreeType(library_); }
  CFreeTypeLibrary(const CFreeTypeLibrary&) = delete;
  CFreeTypeLibrary& operator=(const CFreeTypeLibrary&) = delete;

  FT_Library Get() const { return library_; }
  std::mutex& Lock() { return mutex_; }

 private:
  explicit CFreeTypeLibrary(FT_Library library) : library_(library) {}

  static std::shared_ptr<CFreeTypeLibrary> Make() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    auto* made = new (std::nothrow) CFreeTypeLibrary(library);
    if (!made) {
      FT_Done_FreeType(library);
      return nullptr;
    }
    // On failure the shared_ptr deletes what it was given.
    return std::shared_ptr<CFreeTypeLibrary>(made);
  }

  FT_Library library_;
  std::mutex mutex_;
};

// A file mapped read-only for the life of the object.
class CMappedFile {
 public:
  // Null when the file cannot be opened or mapped, or is empty.
  static std::unique_ptr<CMappedFile> Map(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    void* data = MAP_FAILED;
    std::size_t size = 0;
    // Only non-empty regular files are mapped, since mmap rejects a zero length. The UINT_MAX cap
    // keeps Size within the unsigned length that CreateFaceBlob hands to HarfBuzz.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 && status.st_size <= UINT_MAX) {
      size = static_cast<std::size_t>(status.st_size);
      data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    // The mapping stays valid once the descriptor is closed, so the descriptor is closed on every
    // path.
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    auto* mapped = new (std::nothrow) CMappedFile(static_cast<const BYTE*>(data), size);
    if (!mapped) {
      munmap(data, size);
      // Throwing rather than returning null makes Open report ERROR_NOT_ENOUGH_MEMORY instead of
      // ERROR_FILE_NOT_FOUND.
      throw std::bad_alloc();
    }
    return std::unique_ptr<CMappedFile>(mapped);
  }

  ~CMappedFile() { munmap(const_cast<BYTE*>(data_), size_); }
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  const BYTE* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  CMappedFile(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

  const BYTE* data_;
  std::size_t size_;
};

namespace {

FontMetricTables ReadTables(FT_Face face) {
  FontMetricTables tables;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    tables.hasOs2 = true;
    tables.os2 = *os2;
  }
  if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    tables.hhea = *hhea;
  }
  if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD))) {
    tables.head = *head;
  }
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    tables.post = *post;
  }
  // FreeType's own units per em replace the copied head value, so UnitsPerEm holds the figure Open
  // checked to be nonzero even when no head table was returned.
  tables.head.Units_Per_EM = face->units_per_EM;
  return tables;
}

}  // namespace

std::shared_ptr<const CFontFace> CFontFace::Open(const std::string& file, int index, DWORD& error) {
  try {
    std::shared_ptr<CFontFace> face(new CFontFace());
    face->library_ = CFreeTypeLibrary::Instance();
    if (!face->library_) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    face->bytes_ = CMappedFile::Map(file);
    if (!face->bytes_) {
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    {
      // Only creating the face needs the library lock; later use of the face goes through WithFace
      // and its own mutex.
      std::lock_guard<std::mutex> lock(face->library_->Lock());
      if (FT_New_Memory_Face(face->library_->Get(), face->bytes_->Data(), static_cast<FT_Long>(face->bytes_->Size()),
                             index, &face->face_) != 0) {
        // A null face_ tells the destructor there is no FreeType face to close when this half-made
        // object is dropped.
        face->face_ = nullptr;
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
      }
    }
    const FT_Face opened = face->face_;
    // The face was created by now, so returning null here drops it through the destructor's
    // FT_Done_Face.
    if (!FT_IS_SFNT(opened) || !FT_IS_SCALABLE(opened) || opened->units_per_EM == 0) {
      error = ERROR_NOT_SUPPORTED;
      return nullptr;
    }
    face->file_ = file;
    face->index_ = index;
    face->tables_ = ReadTables(opened);
    return face;
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
}

CFontFace::~CFontFace() {
  // The body runs before the members are destroyed, so the face is closed while its mapping is
  // still mapped and the library still held.
  if (!face_) return;
  std::lock_guard<std::mutex> lock(library_->Lock());
  FT_Done_Face(face_);
}

const BYTE* CFontFace::Data() const { return bytes_->Data(); }

std::size_t CFontFace::Size() const { return bytes_->Size(); }
