/*
 * Reads an XPS package from a ZIP archive and describes its parts. The constructor first maps ZIP
 * items to parts, joining the numbered pieces of a part. It then reads [Content_Types].xml to give
 * every part its content type, and finally finds the FixedDocumentSequence through the package
 * relationships. Each step uses the results of the one before. CPartSource reads a part's content
 * item by item, decompressed. Copying to the output passes the stored bytes on unchanged while
 * CStoredDataCheck inflates and checksums them alongside. Find looks parts up in a sorted index of
 * hashes of their name keys.
 */
#include "host/package/xps_package.h"

#include <zlib.h>

#include <algorithm>
#include <map>

#include "host/package/ascii.h"
#include "host/package/host_error.h"
#include "host/package/part_limits.h"
#include "host/package/part_name.h"
#include "host/package/xml_markup.h"

namespace {

// Reads the content of a part item by item, each decompressed as it is read.
class CPartSource final : public CByteSource {
 public:
  // archive, part and the array behind items must outlive the source; nothing is opened until the
  // first Read.
  CPartSource(const CZipArchive& archive, const PackagePart& part, std::span<const std::uint32_t> items)
      : archive_(archive), part_(part), items_(items) {}

  std::uint64_t Size() const override { return part_.size; }

  // Returns bytes from one item at most per call, so a short count does not mean the end; only 0
  // does. An item is opened on first use. An empty item is closed and passed over without
  // returning 0.
  std::size_t Read(BYTE* buffer, std::size_t size) override {
    while (size > 0 && next_ < items_.size()) {
      const ZipItemInfo& item = archive_.Items()[items_[next_]];
      if (!reader_) {
        reader_ = archive_.Open(items_[next_], false);
        itemRead_ = 0;
      }
      if (itemRead_ == item.size) {
        EndItem();
        continue;
      }
      const std::size_t got =
          reader_->Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, item.size - itemRead_)));
      // A reader that stops before the declared size means the stored data is shorter than the
      // directory says.
      if (got == 0) Fail("the stored data is cut short");
      itemRead_ += got;
      if (itemRead_ == item.size) EndItem();
      return got;
    }
    return 0;
  }

  // Drops any open item, so the next Read reopens the first item from its start.
  void Rewind() override {
    reader_.reset();
    next_ = 0;
  }

 private:
  // Reading on to the item's end is what makes libzip check its CRC.
  void EndItem() {
    BYTE beyond;
    // A one-byte read past the declared end must return nothing; any byte means the item holds
    // more than its size.
    if (reader_->Read(&beyond, 1) != 0) Fail("the stored data is longer than its size");
    reader_.reset();
    ++next_;
  }

  [[noreturn]] void Fail(const char* what) const {
    // next_ still indexes the item being read when Read or EndItem fails, so the message names it.
    ThrowInvalidInput(part_.name + ": " + what + " (item \"" + archive_.ItemName(items_[next_]) + "\")",
                      kHrFileCorrupt);
  }

  const CZipArchive& archive_;
  const PackagePart& part_;
  std::span<const std::uint32_t> items_;
  std::unique_ptr<CZipItemReader> reader_;
  std::size_t next_ = 0;  // index into items_ of the item being read
  std::uint64_t itemRead_ = 0;
};

// Checks stored bytes while they are copied: inflates them (when deflated)
// and compares the result's size and CRC with what the central directory
// says, so that a corrupt input part is refused rather than copied.
class CStoredDataCheck {
 public:
  CStoredDataCheck(const ZipItemInfo& item, const char* name) : item_(item), name_(name) {
    // Negative window bits select raw deflate, since ZIP items carry no zlib header; a stored item
    // needs no stream.
    if (item_.method == kZipDeflated && inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~CStoredDataCheck() {
    if (item_.method == kZipDeflated) inflateEnd(&stream_);
  }
  CStoredDataCheck(const CStoredDataCheck&) = delete;
  CStoredDataCheck& operator=(const CStoredDataCheck&) = delete;

  // For a stored item the bytes are counted as they are. For a deflated item they are inflated
  // through the 64 KiB scratch buffer, and the output is counted. Inflating stops once the stream
  // has reported its end.
  void Feed(const BYTE* bytes, std::size_t size) {
    if (item_.method != kZipDeflated) {
      Count(bytes, size);
      return;
    }
    stream_.next_in = const_cast<BYTE*>(bytes);
    stream_.avail_in = static_cast<uInt>(size);
    while (stream_.avail_in > 0 && !ended_) {
      const uInt before = stream_.avail_in;
      stream_.next_out = scratch_;
      stream_.avail_out = sizeof(scratch_);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = sizeof(scratch_) - stream_.avail_out;
      if (status != Z_OK && status != Z_STREAM_END) Corrupt();
      // No output, and no input taken, without the stream ending means inflate made no progress;
      // refusing here keeps the loop from spinning.
      if (produced == 0 && stream_.avail_in == before && status != Z_STREAM_END) Corrupt();
      Count(scratch_, produced);
      ended_ = status == Z_STREAM_END;
    }
  }

  // Called after the last bytes are fed. Z_FINISH drains what inflate still holds, and Z_BUF_ERROR
  // there only means the scratch buffer filled up. A stream that neither ends nor fills the buffer
  // was cut short. Finally the inflated size and CRC must match the directory's.
  void Finish() {
    while (item_.method == kZipDeflated && !ended_) {
      stream_.next_out = scratch_;
      stream_.avail_out = sizeof(scratch_);
      const int status = inflate(&stream_, Z_FINISH);
      if (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK) Corrupt();
      Count(scratch_, sizeof(scratch_) - stream_.avail_out);
      ended_ = status == Z_STREAM_END;
      if (status != Z_STREAM_END && stream_.avail_out != 0) Corrupt();
    }
    if (size_ != item_.size || crc_ != item_.crc) Corrupt();
  }

 private:
  void Count(const BYTE* bytes, std::size_t size) {
    // crc32_z takes a size_t length, so even a large block needs no splitting; starting from 0
    // gives the CRC-32 that ZIP records.
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, bytes, size));
    size_ += size;
  }
  [[noreturn]] void Corrupt() const {
    ThrowInvalidInput(std::string("/") + name_ + ": the stored data is corrupt (it does not match its checksum)",
                      kHrFileCorrupt);
  }

  const ZipItemInfo& item_;
  const char* name_;
  z_stream stream_{};
  BYTE scratch_[1 << 16];
  bool ended_ = false;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace

// The order matters: content types are looked up by the part names MapItems made, and the fixed
// representation's target is checked by its content type.
CXpsPackage::CXpsPackage(const std::string& path, const std::string& name) : archive_(path, name) {
  MapItems();
  ReadContentTypes();
  FindFixedRepresentation();
}

void CXpsPackage::MapItems() {
  struct Piece {
    std::uint32_t item;
    unsigned index;
    bool last;
  };
  struct PiecedPart {
    std::string name;
    std::vector<Piece> pieces;
  };
  // Keyed by part name key, so pieces whose item names differ only in case are gathered into one
  // part.
  std::map<std::string, PiecedPart> pieced;  // part name key -> pieces

  const std::vector<ZipItemInfo>& items = archive_.Items();
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const std::string itemName = archive_.ItemName(i);
    // An item name ending in '/' is a folder entry. It is accepted only when empty, and it is not
    // a part.
    if (!itemName.empty() && itemName.back() == '/') {
      if (items[i].size != 0) ThrowInvalidInput(Name() + ": ZIP item \"" + itemName + "\" is a folder with content");
      continue;
    }
    // The content types item is held apart from the parts and gets no id.
    if (EqualsIgnoringAsciiCase(itemName, kContentTypesItemName)) {
      if (contentTypesItem_) ThrowInvalidInput(Name() + ": the package has two content types items");
      contentTypesItem_ = i;
      continue;
    }
    std::optional<ZipPiece> piece = ParsePieceItemName(itemName);
    // The part name is the item name with a leading '/'; for a piece, it is the name of the part
    // the piece belongs to.
    const std::string name = "/" + (piece ? piece->partItem : itemName);
    if (auto problem = PartNameProblem(name)) {
      ThrowInvalidInput(Name() + ": ZIP item \"" + itemName + "\" is not a valid part name: it " + *problem);
    }
    if (piece) {
      // Pieces of one part share their part's name (which a plain item may
      // not: IndexParts finds that).
      pieced.try_emplace(PartNameKey(name), PiecedPart{name, {}}).first->second.pieces.push_back(
          {i, piece->index, piece->last});
      continue;
    }
    // Plain items become parts at once, in archive order. Pieced parts are added after all of
    // them, in key order.
    AddPart(name, std::span<const std::uint32_t>(&i, 1));
  }

  for (auto& [key, part] : pieced) {
    // After sorting, the indexes must be exactly 0 to n-1, with the last flag only on n-1. Pieces
    // 0, 1, 3 fail at the third, whose index is not 2. Pieces 0, 0 fail at the second, whose index
    // is not 1.
    std::sort(part.pieces.begin(), part.pieces.end(), [](const Piece& a, const Piece& b) { return a.index < b.index; });
    std::vector<std::uint32_t> order;
    for (std::size_t n = 0; n < part.pieces.size(); ++n) {
      const Piece& piece = part.pieces[n];
      if (piece.index != n || piece.last != (n + 1 == part.pieces.size())) {
        ThrowInvalidInput(Name() + ": " + part.name +
                          ": the pieces of the part are not numbered 0 to n with only the last marked last");
      }
      order.push_back(piece.item);
    }
    AddPart(part.name, order);
  }
  IndexParts();
}

// Ids follow the order in which parts are added, so parts_[id] is the part with that id. The
// part's items take a contiguous run of itemOrder_ from firstItem, and the method is taken from
// the first item.
void CXpsPackage::AddPart(std::string name, std::span<const std::uint32_t> items) {
  PackagePart part;
  part.name = std::move(name);
  part.id = static_cast<std::uint32_t>(parts_.size());
  part.firstItem = static_cast<std::uint32_t>(itemOrder_.size());
  part.itemCount = static_cast<std::uint32_t>(items.size());
  part.method = archive_.Items()[items.front()].method;
  for (std::uint32_t item : items) {
    itemOrder_.push_back(item);
    part.size += archive_.Items()[item].size;
  }
  // Each piece was checked against its compressed size; their sum is not
  // yet bounded.
  CheckSizeCeiling(Name() + ": " + part.name, part.size, kMaxPartSize, "a part");
  parts_.push_back(std::move(part));
}

// Builds the sorted (hash of name key, id) list that Find searches, and refuses any two parts
// whose keys match.
void CXpsPackage::IndexParts() {
  index_.reserve(parts_.size());
  for (const PackagePart& part : parts_) index_.emplace_back(std::hash<std::string>{}(PartNameKey(part.name)), part.id);
  std::sort(index_.begin(), index_.end());
  // Equivalent names have equal hashes, so they end up side by side.
  for (std::size_t first = 0; first < index_.size(); ++first) {
    // Only runs of equal hashes are compared pairwise, and the keys themselves decide, so a hash
    // collision between different names is not refused.
    for (std::size_t other = first + 1; other < index_.size() && index_[other].first == index_[first].first; ++other) {
      const PackagePart& a = parts_[index_[first].second];
      const PackagePart& b = parts_[index_[other].second];
      if (PartNameKey(a.name) == PartNameKey(b.name)) {
        ThrowInvalidInput(Name() + ": " + a.name + " and " + b.name +
                          " name the same part (part names compare without case)");
      }
    }
  }
}

// ReadContent reads through a PackagePart, so the item is appended to itemOrder_ and described by
// a local PackagePart. That PackagePart is never added to parts_, so Find never returns it.
void CXpsPackage::ReadContentTypes() {
  if (!contentTypesItem_) ThrowInvalidInput(Name() + ": the package has no [Content_Types].xml");
  const auto item = static_cast<std::uint32_t>(*contentTypesItem_);
  itemOrder_.push_back(item);
  PackagePart holder;
  holder.name = std::string(kContentTypesItemName);
  holder.firstItem = static_cast<std::uint32_t>(itemOrder_.size() - 1);
  holder.itemCount = 1;
  holder.size = archive_.Items()[item].size;
  contentTypes_ = CContentTypes::Parse(ReadContent(holder, kMaxMarkupPartSize, "the content types"));
  for (PackagePart& part : parts_) {
    std::optional<std::string> type = contentTypes_.Lookup(part.name);
    if (!type) ThrowInvalidInput(Name() + ": " + part.name + ": the part has no content type");
    // Every part must have a type. Equal type strings are stored once in contentTypeNames_, and
    // each part takes its value from the stored entry.
    part.contentType = *contentTypeNames_.insert(std::move(*type)).first;
  }
}

// Takes the first package relationship of the fixed representation type, in either spelling, that
// has an internal target; external ones are passed over. The target must be a
// FixedDocumentSequence, and the spelling sets the flavour later used to pick the markup
// namespace.
void CXpsPackage::FindFixedRepresentation() {
  for (const PackageLink& link : ReadRelationships("/")) {
    const std::string& type = link.relationship.type;
    if (!IsType(kFixedRepresentationType, type) || !link.target) continue;
    if (!SameContentType(link.target->contentType, kFixedDocumentSequenceContentType)) {
      ThrowInvalidInput(Name() + ": the fixed representation " + link.target->name +
                        " is not a FixedDocumentSequence (its content type is " + std::string(link.target->contentType) +
                        ")");
    }
    fixedRepresentation_ = link.target;
    flavour_ = type == kFixedRepresentationType.openXps ? XpsFlavour::kOpenXps : XpsFlavour::kXps;
    return;
  }
  ThrowInvalidInput(Name() + ": the package has no fixed representation (/_rels/.rels has no internal "
                    "FixedRepresentation relationship)");
}

const PackagePart* CXpsPackage::Find(std::string_view partName) const {
  const std::string key = PartNameKey(partName);
  const std::size_t hash = std::hash<std::string>{}(key);
  // lower_bound with id 0 lands on the first pair with that hash; the loop then compares keys, so
  // a collision never returns the wrong part.
  auto candidate = std::lower_bound(index_.begin(), index_.end(), std::pair<std::size_t, std::uint32_t>(hash, 0));
  for (; candidate != index_.end() && candidate->first == hash; ++candidate) {
    if (PartNameKey(parts_[candidate->second].name) == key) return &parts_[candidate->second];
  }
  return nullptr;
}

std::span<const std::uint32_t> CXpsPackage::ItemsOf(const PackagePart& part) const {
  return std::span<const std::uint32_t>(itemOrder_).subspan(part.firstItem, part.itemCount);
}

const PackagePart* CXpsPackage::RelationshipsPartOf(std::string_view source) const {
  return Find(RelationshipsPartName(source));
}

// A source with no relationships part has no links. Each internal target is resolved against
// source and must name a part; otherwise the error names the relationships part. External links
// keep a null target.
std::vector<PackageLink> CXpsPackage::ReadRelationships(std::string_view source) const {
  std::vector<PackageLink> links;
  const PackagePart* holder = RelationshipsPartOf(source);
  if (!holder) return links;
  for (Relationship& relationship : ParseRelationships(ReadContent(*holder, kMaxMarkupPartSize, "a relationships part"), holder->name)) {
    PackageLink link{std::move(relationship), nullptr};
    if (!link.relationship.external) {
      std::string problem;
      std::optional<std::string> target = ResolvePartReference(source, link.relationship.target, &problem);
      if (!target) {
        ThrowInvalidInput(holder->name + ": relationship " + link.relationship.id + " targets \"" +
                          link.relationship.target + "\", which " + problem);
      }
      link.target = Find(*target);
      if (!link.target) {
        ThrowInvalidInput(holder->name + ": relationship " + link.relationship.id + " targets " + *target +
                          ", which is not in the package");
      }
    }
    links.push_back(std::move(link));
  }
  return links;
}

std::vector<const PackagePart*> CXpsPackage::ReadReferences(const PackagePart& source, std::string_view rootName,
                                                            std::string_view childName,
                                                            std::string_view targetContentType) const {
  // The namespace follows the flavour found at construction, so markup in the other flavour's
  // namespace fails the root check.
  const std::string_view ns = flavour_ == XpsFlavour::kOpenXps ? kOpenXpsNamespace : kXpsNamespace;
  std::vector<const PackagePart*> targets;
  std::unique_ptr<CByteSource> content = OpenContent(source);
  // Each child's Source is resolved against the referring part, looked up, and checked for the
  // expected content type as the stream reaches it. The first failure throws out of the read, and
  // the targets keep document order.
  ReadChildAttributes(*content, source.name, ns, rootName, childName, "Source",
                      [&](long line, std::optional<std::string> reference) {
    const std::string where = source.name + ":" + std::to_string(line) + ": ";
    if (!reference) ThrowInvalidInput(where + std::string(childName) + " has no Source");
    std::string problem;
    std::optional<std::string> name = ResolvePartReference(source.name, *reference, &problem);
    if (!name) ThrowInvalidInput(where + "Source \"" + *reference + "\" " + problem);
    const PackagePart* target = Find(*name);
    if (!target) ThrowInvalidInput(where + "Source " + *name + " is not in the package");
    if (!SameContentType(target->contentType, targetContentType)) {
      ThrowInvalidInput(where + "Source " + *name + " has the content type " + std::string(target->contentType) +
                        ", not " + std::string(targetContentType));
    }
    targets.push_back(target);
  });
  return targets;
}

std::vector<const PackagePart*> CXpsPackage::ReadDocumentReferences(const PackagePart& sequence) const {
  return ReadReferences(sequence, "FixedDocumentSequence", "DocumentReference", kFixedDocumentContentType);
}

std::vector<const PackagePart*> CXpsPackage::ReadPageReferences(const PackagePart& document) const {
  return ReadReferences(document, "FixedDocument", "PageContent", kFixedPageContentType);
}

std::unique_ptr<CByteSource> CXpsPackage::OpenContent(const PackagePart& part) const {
  return std::make_unique<CPartSource>(archive_, part, ItemsOf(part));
}

std::vector<BYTE> CXpsPackage::ReadContent(const PackagePart& part, std::uint64_t ceiling, const char* what) const {
  // The declared size is checked against ceiling before anything is read.
  CheckSizeCeiling(Name() + ": " + part.name, part.size, ceiling, what);
  CPartSource source(archive_, part, ItemsOf(part));
  std::vector<BYTE> bytes = ReadAllBytes(source);
  // CPartSource never returns more than the declared size, so only a shorter result is possible
  // here, and it is refused.
  if (bytes.size() != part.size) ThrowInvalidInput(part.name + ": the stored data is cut short", kHrFileCorrupt);
  return bytes;
}

void CXpsPackage::CopyItem(std::size_t index, CZipWriter& writer) const {
  const ZipItemInfo& item = archive_.Items()[index];
  // true yields the stored bytes as the archive holds them, still compressed when deflated; the
  // writer takes them unchanged along with the directory's method, CRC, sizes and time.
  std::unique_ptr<CZipItemReader> reader = archive_.Open(index, true);
  CStoredDataCheck check(item, archive_.ItemName(index));
  writer.AddStoredItem(archive_.ItemName(index), {item.method, item.crc, item.compressedSize, item.size, item.modified},
                       [&](BYTE* buffer, std::size_t size) {
                         const std::size_t got = reader->Read(buffer, size);
                         check.Feed(buffer, got);
                         return got;
                       });
  // Finish runs after the writer has taken the whole item, so a corrupt item throws only once its
  // bytes have been written.
  check.Finish();
}

void CXpsPackage::CopyStored(const PackagePart& part, CZipWriter& writer) const {
  // Each item, including every piece in order, is copied as its own ZIP item under its own name.
  for (std::uint32_t index : ItemsOf(part)) CopyItem(index, writer);
}

// contentTypesItem_ always holds a value once construction succeeds, because ReadContentTypes
// throws otherwise.
void CXpsPackage::CopyContentTypes(CZipWriter& writer) const { CopyItem(*contentTypesItem_, writer); }
