#pragma once
// Packages for the host's tests, made without the host's own writer: ZIP
// files are written and read with libzip, and the XPS packages are small but
// real (pages with a Glyphs element drawn in an embedded DejaVu Sans, print
// tickets at every level on request).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  std::string content;
  bool stored = false;  // stored as is rather than deflated
};

// Writes entries in order into a new ZIP file at path.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Writes entries (all deflated) into a new ZIP file at path, written here
// byte by byte because libzip writes only true sizes: the entries that
// declaredSizes names declare that size instead of their own, and with zip64
// every size sits in a Zip64 extra field.
void WriteZipDeclaring(const std::string& path, const std::vector<ZipEntry>& entries,
                       const std::map<std::string, std::uint64_t>& declaredSizes, bool zip64);

// Every item of the ZIP file at path, in the order of its central directory.
std::vector<ZipEntry> ReadZip(const std::string& path);

// The content of item name (exact spelling); throws when it is absent.
std::string ZipItem(const std::vector<ZipEntry>& entries, const std::string& name);
bool HasZipItem(const std::vector<ZipEntry>& entries, const std::string& name);

struct XpsShape {
  int documents = 1;
  int pagesPerDocument = 2;
  bool obfuscatedFont = true;  // as "/Resources/<GUID>.odttf", else "/Resources/DejaVuSans.ttf"
  bool sequenceTicket = false;
  bool documentTickets = false;
  bool pageTickets = false;
  bool coreProperties = false;  // package metadata reached from the package relationships
  bool openXps = false;
};

// The items of an XPS package as shape describes it. Part names:
//   /FixedDocumentSequence.fdseq, /Documents/N/FixedDocument.fdoc,
//   /Documents/N/Pages/M.fpage (M counts within the document),
//   /Resources/<font>, tickets under /Metadata/.
std::vector<ZipEntry> MakeXpsEntries(const XpsShape& shape);

// The obfuscated font's part name in packages made above.
inline constexpr char kTestFontGuid[] = "0B7F6E52-3C1D-4A9E-8F21-6D5C4B3A2918";

// The markup of a page that draws text with the font at fontUri.
std::string MakePageMarkup(const std::string& fontUri, const std::string& text, bool openXps = false);

// A print ticket with one private feature, so tickets differ by level.
std::string MakeTicket(const std::string& marker);

// The bytes of DejaVu Sans, and the same XORed as an obfuscated font part
// named by kTestFontGuid.
const std::string& TestFontBytes();
std::string ObfuscatedTestFont();

// font obfuscated for a part named by guid ("XXXXXXXX-XXXX-...", written
// here independently of the host's code); applied twice it restores font.
std::string ObfuscateFont(std::string font, const std::string& guid);

// Reads and writes whole files.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// A fresh directory for one test, removed with everything in it at the end.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Root() const { return path_; }
  // The names of the files in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};
