/*
 * Builds and inspects ZIP and XPS packages for the host's tests without using the host's own
 * writer. MakeXpsEntries turns an XpsShape into an ordered list of parts, using the page, ticket
 * and font helpers. WriteZip writes that list through libzip. WriteZipDeclaring lays out the ZIP
 * bytes itself with zlib raw deflate, so that sizes can be misdeclared. ReadZip turns a ZIP file
 * back into entries for ZipItem and HasZipItem to search, and failures throw std::runtime_error;
 * CTempDir gives each test a scratch directory that is removed when it goes out of scope.
 */
#include "tests/host/support/test_package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The embedded font is read from this system path on first use, so building any package throws
// when the file is absent.
constexpr char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Every ticket part gets an Override with this type, because ticket names end in .xml and no
// Default in [Content_Types].xml covers that extension.
constexpr char kPrintTicketType[] = "application/vnd.ms-printing.printticket+xml";

// Holds the namespace and relationship-type strings that differ between the two package flavours;
// MakePageMarkup and MakeXpsEntries pick one by the openXps flag.
struct Flavour {
  const char* markupNamespace;
  const char* fixedRepresentation;
  const char* printTicket;
  const char* requiredResource;
};
constexpr Flavour kXps = {"http://schemas.microsoft.com/xps/2005/06",
                          "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation",
                          "http://schemas.microsoft.com/xps/2005/06/printticket",
                          "http://schemas.microsoft.com/xps/2005/06/required-resource"};
constexpr Flavour kOpenXps = {"http://schemas.openxps.org/oxps/v1.0",
                              "http://schemas.openxps.org/oxps/v1.0/fixedrepresentation",
                              "http://schemas.openxps.org/oxps/v1.0/printticket",
                              "http://schemas.openxps.org/oxps/v1.0/required-resource"};

// Relationship Ids are numbered from rel1 in the order given and restart with each call, so two
// pairs get rel1 and rel2; types and targets are inserted as written.
std::string Relationships(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
  std::string markup =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";
  int id = 1;
  for (const auto& [type, target] : typeAndTarget) {
    markup += "  <Relationship Id=\"rel" + std::to_string(id++) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>\n";
  }
  return markup + "</Relationships>\n";
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// The 0 passed to zip_source_buffer makes libzip borrow each content buffer rather than own it,
// and libzip reads the buffers only when zip_close writes the archive, so entries must stay alive
// until then.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  Check(archive != nullptr, "cannot create " + path);
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    Check(index >= 0, "cannot add " + entry.name + ": " + zip_strerror(archive));
    // Compression is set per entry after it is added, by the index zip_file_add returned: stored
    // entries keep their bytes as is, and the rest are deflated.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  Check(zip_close(archive) == 0, "cannot write " + path + ": " + zip_strerror(archive));
}

namespace {

// Appends the low bytes of value, least significant first. Value 0x0201 with bytes 2 appends 0x01
// then 0x02, and value 0 with bytes 6 appends six zero bytes.
void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string RawDeflate(const std::string& content) {
  z_stream stream{};
  // Negative window bits make zlib produce a raw deflate stream with no zlib header or trailer,
  // which is the form a ZIP entry of method 8 holds.
  Check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "deflateInit2");
  // deflateBound sizes the buffer so that one Z_FINISH call can complete; total_out then trims the
  // buffer to the bytes actually produced.
  std::string out(deflateBound(&stream, content.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  Check(deflate(&stream, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

// The CRC and compressed data always come from the true content, so only the uncompressed size can
// be misdeclared. For example, 5 bytes of content with declaredSizes {name: 10} gives headers that
// claim 10 bytes while the stream inflates to 5. The local headers with their data and the central
// records are built from the same common fields, and the directory is then appended after all the
// data.
void WriteZipDeclaring(const std::string& path, const std::vector<ZipEntry>& entries,
                       const std::map<std::string, std::uint64_t>& declaredSizes, bool zip64) {
  // In the ZIP format, 0xFFFFFFFF in a 32-bit size field means the real value is in the Zip64
  // extra field.
  constexpr std::uint64_t kInExtra = 0xFFFFFFFFu;
  std::string file, directory;
  for (const ZipEntry& entry : entries) {
    const std::string data = RawDeflate(entry.content);
    const auto declared = declaredSizes.find(entry.name);
    const std::uint64_t size = declared == declaredSizes.end() ? entry.content.size() : declared->second;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
    std::string extra;
    // Zip64 extended information: header ID 1, then 16 data bytes holding the uncompressed size
    // and then the compressed size, 8 bytes each.
    if (zip64) {
      PutLittleEndian(extra, 1, 2);
      PutLittleEndian(extra, 16, 2);
      PutLittleEndian(extra, size, 8);
      PutLittleEndian(extra, data.size(), 8);
    }
    // Fields from the version needed on, common to both headers.
    std::string common;
    // The version needed is 45 when Zip64 fields are used and 20 otherwise.
    PutLittleEndian(common, zip64 ? 45 : 20, 2);
    PutLittleEndian(common, 0, 2);             // flags
    PutLittleEndian(common, 8, 2);             // deflated
    PutLittleEndian(common, 0, 2);             // time
    PutLittleEndian(common, (1 << 5) | 1, 2);  // 1980-01-01
    PutLittleEndian(common, crc, 4);
    PutLittleEndian(common, zip64 ? kInExtra : data.size(), 4);
    PutLittleEndian(common, zip64 ? kInExtra : size, 4);
    PutLittleEndian(common, entry.name.size(), 2);
    PutLittleEndian(common, extra.size(), 2);
    // The offset is taken before the local header is appended, so the central record points at
    // that header's start.
    const std::uint64_t offset = file.size();
    PutLittleEndian(file, 0x04034b50, 4);
    file += common + entry.name + extra + data;
    PutLittleEndian(directory, 0x02014b50, 4);
    PutLittleEndian(directory, zip64 ? 45 : 20, 2);  // made by
    directory += common;
    PutLittleEndian(directory, 0, 6);  // comment length, disk, internal attributes
    PutLittleEndian(directory, 0, 4);  // external attributes
    PutLittleEndian(directory, offset, 4);
    directory += entry.name + extra;
  }
  // End of central directory record: zero disk numbers, the entry count for this disk and in
  // total, then the directory size and offset. These stay 32-bit fields even with zip64, since no
  // Zip64 end record is written.
  const std::uint64_t directoryOffset = file.size();
  file += directory;
  PutLittleEndian(file, 0x06054b50, 4);
  PutLittleEndian(file, 0, 4);  // disks
  PutLittleEndian(file, entries.size(), 2);
  PutLittleEndian(file, entries.size(), 2);
  PutLittleEndian(file, directory.size(), 4);
  PutLittleEndian(file, directoryOffset, 4);
  PutLittleEndian(file, 0, 2);  // comment length
  WriteFile(path, file);
}

// Opens the file with consistency checks and reads each item, in index order, into a buffer sized
// from its stat; stored records whether the item was kept uncompressed.
std::vector<ZipEntry> ReadZip(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  Check(archive != nullptr, "cannot open " + path + " as a ZIP file");
  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    ZipEntry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method == ZIP_CM_STORE};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    Check(file != nullptr, "cannot open item " + entry.name);
    const zip_int64_t got = zip_fread(file, entry.content.data(), entry.content.size());
    char extra;
    const zip_int64_t beyond = zip_fread(file, &extra, 1);  // reaching the end checks the CRC
    zip_fclose(file);
    // An item fails when it gives fewer bytes than its stat size, or any byte past that size.
    Check(got == static_cast<zip_int64_t>(stat.size) && beyond == 0, "cannot read item " + entry.name);
    entries.push_back(std::move(entry));
  }
  // zip_discard closes the read-only archive without writing anything back.
  zip_discard(archive);
  return entries;
}

// Returns the first item with exactly this name. Names have no leading slash, matching how
// MakeXpsEntries writes them.
std::string ZipItem(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& entry : entries) {
    if (entry.name == name) return entry.content;
  }
  throw std::runtime_error("no ZIP item " + name);
}

bool HasZipItem(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& entry : entries) {
    if (entry.name == name) return true;
  }
  return false;
}

// Width 816 and Height 1056 are 8.5 by 11 inches in XPS units of 1/96 inch. The page draws a
// filled rectangle and one Glyphs run whose font and text the caller chooses.
std::string MakePageMarkup(const std::string& fontUri, const std::string& text, bool openXps) {
  const Flavour& flavour = openXps ? kOpenXps : kXps;
  return std::string("<FixedPage xmlns=\"") + flavour.markupNamespace +
         "\" Width=\"816\" Height=\"1056\" xml:lang=\"en-US\">\n"
         "  <Path Data=\"M 96,96 L 720,96 720,160 96,160 Z\" Fill=\"#FF3366CC\"/>\n"
         "  <Glyphs Fill=\"#FF000000\" FontUri=\"" + fontUri +
         "\" FontRenderingEmSize=\"40\" OriginX=\"96\" OriginY=\"260\" UnicodeString=\"" + text + "\"/>\n"
         "</FixedPage>\n";
}

// The marker sits in an XML comment, so tickets at different levels differ in their bytes while
// all declaring portrait orientation.
std::string MakeTicket(const std::string& marker) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">\n"
         "  <!-- " + marker + " -->\n"
         "  <psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>\n"
         "</psf:PrintTicket>\n";
}

// Read once and kept for the process. The function-local static is initialised thread-safely, and
// if ReadFile throws, the next call tries again.
const std::string& TestFontBytes() {
  static const std::string bytes = ReadFile(kFontPath);
  return bytes;
}

std::string ObfuscatedTestFont() { return ObfuscateFont(TestFontBytes(), kTestFontGuid); }

std::string ObfuscateFont(std::string font, const std::string& guid) {
  // The key is the GUID's hex digits in pairs, as written; byte i of each
  // half of the first 32 bytes is XORed with key byte 15 - i.
  std::string digits;
  for (char c : guid) {
    if (c != '-') digits += c;
  }
  for (std::size_t i = 0; i < 32 && i < font.size(); ++i) {
    // The key byte for position i is the digit pair at index 2 × (15 − i mod 16). So i = 0 takes
    // digits 30–31, i = 15 takes digits 0–1, and i = 16 starts again at digits 30–31. A font
    // shorter than 32 bytes changes only the bytes it has.
    const int keyByte = std::stoi(digits.substr(2 * (15 - i % 16), 2), nullptr, 16);
    font[i] = static_cast<char>(font[i] ^ keyByte);
  }
  return font;
}

// Returns the parts in ZIP order. With documents 2 and pagesPerDocument 2 there are four pages,
// from Documents/1/Pages/1.fpage to Documents/2/Pages/2.fpage, labelled "Document 1 page 1" to
// "Document 2 page 2".
std::vector<ZipEntry> MakeXpsEntries(const XpsShape& shape) {
  const Flavour& flavour = shape.openXps ? kOpenXps : kXps;
  const std::string fontName =
      shape.obfuscatedFont ? std::string("Resources/") + kTestFontGuid + ".odttf" : "Resources/DejaVuSans.ttf";
  std::vector<ZipEntry> entries;
  std::string overrides;
  // Each ticket is added both as an entry and as a content-type Override. This is why
  // [Content_Types].xml can only be built once every part is known.
  auto addTicket = [&](const std::string& name, const std::string& marker) {
    entries.push_back({name, MakeTicket(marker)});
    overrides += "  <Override PartName=\"/" + name + "\" ContentType=\"" + kPrintTicketType + "\"/>\n";
  };

  std::vector<std::pair<std::string, std::string>> packageRels = {
      {flavour.fixedRepresentation, "/FixedDocumentSequence.fdseq"}};
  if (shape.coreProperties) {
    packageRels.push_back(
        {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "/docProps/core.xml"});
    entries.push_back({"docProps/core.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cp:coreProperties "
                       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Test</dc:title></cp:coreProperties>\n"});
    overrides += "  <Override PartName=\"/docProps/core.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n";
  }
  entries.push_back({"_rels/.rels", Relationships(packageRels)});

  std::string sequence = std::string("<FixedDocumentSequence xmlns=\"") + flavour.markupNamespace + "\">\n";
  for (int d = 1; d <= shape.documents; ++d) {
    sequence += "  <DocumentReference Source=\"Documents/" + std::to_string(d) + "/FixedDocument.fdoc\"/>\n";
  }
  entries.push_back({"FixedDocumentSequence.fdseq", sequence + "</FixedDocumentSequence>\n"});
  if (shape.sequenceTicket) {
    entries.push_back({"_rels/FixedDocumentSequence.fdseq.rels",
                       Relationships({{flavour.printTicket, "/Metadata/Sequence_PT.xml"}})});
    addTicket("Metadata/Sequence_PT.xml", "sequence");
  }

  for (int d = 1; d <= shape.documents; ++d) {
    const std::string folder = "Documents/" + std::to_string(d) + "/";
    std::string document = std::string("<FixedDocument xmlns=\"") + flavour.markupNamespace + "\">\n";
    for (int p = 1; p <= shape.pagesPerDocument; ++p) {
      document += "  <PageContent Source=\"Pages/" + std::to_string(p) + ".fpage\" Width=\"816\" Height=\"1056\"/>\n";
      const std::string page = folder + "Pages/" + std::to_string(p) + ".fpage";
      // Pages sit three folders deep, so this relative reference leads back to the package root's
      // Resources folder. The same string serves as the FontUri and as the required-resource
      // target.
      const std::string fontReference = "../../../" + fontName;
      entries.push_back({page, MakePageMarkup(fontReference, "Document " + std::to_string(d) + " page " +
                                                                 std::to_string(p), shape.openXps)});
      std::vector<std::pair<std::string, std::string>> pageRels = {{flavour.requiredResource, fontReference}};
      if (shape.pageTickets) {
        const std::string ticket = folder + "Metadata/Page_" + std::to_string(p) + "_PT.xml";
        pageRels.push_back({flavour.printTicket, "/" + ticket});
        addTicket(ticket, "page " + std::to_string(d) + "." + std::to_string(p));
      }
      entries.push_back({folder + "Pages/_rels/" + std::to_string(p) + ".fpage.rels", Relationships(pageRels)});
    }
    entries.push_back({folder + "FixedDocument.fdoc", document + "</FixedDocument>\n"});
    if (shape.documentTickets) {
      // This target is relative to the document's folder and resolves to
      // Documents/N/Metadata/Document_PT.xml, unlike the absolute targets used for page and
      // sequence tickets.
      entries.push_back({folder + "_rels/FixedDocument.fdoc.rels",
                         Relationships({{flavour.printTicket, "Metadata/Document_PT.xml"}})});
      addTicket(folder + "Metadata/Document_PT.xml", "document " + std::to_string(d));
    }
  }
  // The single font part is added after all documents, and every page refers to it.
  entries.push_back({fontName, shape.obfuscatedFont ? ObfuscatedTestFont() : TestFontBytes()});
  // Inserted at the front so that [Content_Types].xml is the first ZIP item. It is built last
  // because overrides gathers entries from the ticket and core-property steps above.
  entries.insert(entries.begin(),
                 {"[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                  "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
                  "  <Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>\n"
                  "  <Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>\n"
                  "  <Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>\n"
                  "  <Default Extension=\"odttf\" ContentType=\"application/vnd.ms-package.obfuscated-opentype\"/>\n"
                  "  <Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>\n" +
                      overrides + "</Types>\n"});
  return entries;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Truncates any existing file. The check after writing catches a failed open as well as a failed
// write, since both leave the stream failed.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path);
}

CTempDir::CTempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/xpswm-host-XXXXXX";
  // mkdtemp fills in the trailing XXXXXX inside pattern's own buffer, so pattern holds the created
  // name afterwards.
  Check(mkdtemp(pattern.data()) != nullptr, "cannot create a temporary directory");
  path_ = pattern;
}

CTempDir::~CTempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Lists only direct children, directories included, and sorts them because directory_iterator
// gives no defined order.
std::vector<std::string> CTempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
