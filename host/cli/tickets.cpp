/*
 * Supplies the print tickets a job starts from: a built-in empty PrintTicket, one read from a
 * file, or the one a package relates to its fixed document sequence. A file is read whole under
 * the ticket ceiling and parsed only to check its root element. The caller then gets the file's
 * own bytes, not a reserialised tree, while a package ticket is returned as stored, unparsed.
 */
#include "host/cli/tickets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/package/host_error.h"
#include "host/package/part_limits.h"
#include "host/package/xml_markup.h"
#include "host/package/xps_package.h"

namespace {

// Compared with the namespace of the root element, so a PrintTicket root in any other namespace is
// refused.
constexpr char kFrameworkNamespace[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

constexpr char kDefaultTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">\n"
    "</psf:PrintTicket>\n";

// Marked noreturn so callers can use it as the whole branch of an if, with nothing after it on the
// failure path.
[[noreturn]] void FailToRead(const std::string& path, const char* reason) {
  ThrowInvalidInput(path + ": cannot read the print ticket: " + reason);
}

// Owns a file descriptor; close releases it.
class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : fd_(fd) {}
  ~CFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The bytes of the file at path, read up to one byte past the ceiling so
// that neither a huge file nor an endless one (a device, a pipe) is read
// further than needed to refuse it.
std::vector<BYTE> ReadTicketBytes(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of child processes and O_NOCTTY keeps a terminal path from
  // becoming the controlling terminal; the wrapper closes it on every exit, thrown errors
  // included.
  const CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) FailToRead(path, std::strerror(errno));
  struct stat status{};
  if (::fstat(file.Get(), &status) != 0) FailToRead(path, std::strerror(errno));
  // A directory can be opened read-only, so it is refused here with a plain reason rather than by
  // a failing read.
  if (S_ISDIR(status.st_mode)) FailToRead(path, "it is a directory");
  std::vector<BYTE> bytes;
  std::vector<BYTE> chunk(1 << 16);
  for (;;) {
    const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailToRead(path, std::strerror(errno));
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    // Checked after each chunk is appended, so the ceiling is enforced without waiting for end of
    // file.
    if (bytes.size() > kMaxTicketSize) ThrowAboveCeiling(path, kMaxTicketSize, "a print ticket");
  }
}

}  // namespace

std::shared_ptr<const std::vector<BYTE>> DefaultUserTicket() {
  // The size minus one leaves out the array's terminating NUL.
  return std::make_shared<const std::vector<BYTE>>(kDefaultTicket, kDefaultTicket + sizeof(kDefaultTicket) - 1);
}

std::shared_ptr<const std::vector<BYTE>> ReadTicketFile(const std::string& path) {
  auto bytes = std::make_shared<std::vector<BYTE>>(ReadTicketBytes(path));
  XmlDocPtr document = ParseXmlPart(*bytes, path);
  if (!IsXmlElement(xmlDocGetRootElement(document.get()), kFrameworkNamespace, "PrintTicket")) {
    ThrowInvalidInput(path + ": not a print ticket (the root element is not a Print Schema PrintTicket)");
  }
  return bytes;
}

SequenceTicket ReadSequenceTicket(const std::string& packagePath, const std::string& packageName) {
  const CXpsPackage package(packagePath, packageName);
  const PackagePart& sequence = package.FixedRepresentation();
  for (const PackageLink& link : package.ReadRelationships(sequence.name)) {
    // The first print-ticket relationship whose target is present wins; without one the result has
    // an empty name and null content.
    if (link.target && IsType(kPrintTicketType, link.relationship.type)) {
      return {link.target->name, std::make_shared<const std::vector<BYTE>>(
                                     package.ReadContent(*link.target, kMaxTicketSize, "a print ticket"))};
    }
  }
  return {};
}
