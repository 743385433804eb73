/*
 * Maps content types to part kinds and keeps the registry of part records. Input records are made
 * on demand and held weakly, so one record is shared while anyone holds it; new records are held
 * for the registry's life. Ids number input parts from 0 up to the package's part count, then new
 * parts in order of creation, so Record and NameOf pick the list by comparing an id with that
 * count. Changed input records are pinned in changed_ until ReleaseWritten.
 */
#include "host/package/part_record.h"

#include <algorithm>

#include "host/package/ascii.h"
#include "host/package/host_error.h"
#include "host/package/part_name.h"

namespace {

bool IsFontContentType(std::string_view contentType) {
  return SameContentType(contentType, kObfuscatedFontContentType) || SameContentType(contentType, kFontContentType) ||
         StartsWithIgnoringAsciiCase(contentType, "font/") ||
         StartsWithIgnoringAsciiCase(contentType, "application/x-font");
}

}  // namespace

PartKind KindOfContentType(std::string_view contentType) {
  struct Entry {
    std::string_view contentType;
    PartKind kind;
  };
  static constexpr Entry kExact[] = {
      {kFixedDocumentSequenceContentType, PartKind::kFixedDocumentSequence},
      {kFixedDocumentContentType, PartKind::kFixedDocument},
      {kFixedPageContentType, PartKind::kFixedPage},
      {kPrintTicketContentType, PartKind::kPrintTicket},
      {kResourceDictionaryContentType, PartKind::kResourceDictionary},
      {kColorProfileContentType, PartKind::kColorProfile},
  };
  for (const Entry& entry : kExact) {
    if (SameContentType(contentType, entry.contentType)) return entry.kind;
  }
  if (IsFontContentType(contentType)) return PartKind::kFont;
  if (StartsWithIgnoringAsciiCase(contentType, "image/")) return PartKind::kImage;
  return PartKind::kOther;
}

CPartRegistry::CPartRegistry(const CXpsPackage& package)
    : package_(package), root_(std::make_shared<PartRecord>()) {
  root_->name = "/";
  root_->kind = PartKind::kPackageRoot;
}

std::shared_ptr<PartRecord> CPartRegistry::ForInput(const PackagePart& part) {
  std::weak_ptr<PartRecord>& slot = inputs_[part.id];
  // A record still held elsewhere is returned, so a filter's changes to it are seen by every
  // caller; once all holders release it, a fresh one is built from the input.
  if (std::shared_ptr<PartRecord> existing = slot.lock()) return existing;
  // Separate allocation: the weak reference left in the map must not keep
  // the record's memory.
  std::shared_ptr<PartRecord> record(new PartRecord());
  record->name = part.name;
  record->id = part.id;
  record->input = &part;
  record->contentType = std::string(part.contentType);
  record->kind = KindOfContentType(part.contentType);
  record->compression = part.method == kZipStored ? ZipCompression::kStored : ZipCompression::kNormal;
  if (record->kind == PartKind::kFont && SameContentType(part.contentType, kObfuscatedFontContentType)) {
    record->obfuscated = record->storedObfuscated = true;
  }
  slot = record;
  // Expired weak entries are swept once per 4096 new records, bounding the map without a sweep on
  // every call.
  if (++insertionsSincePrune_ >= 4096) ForgetReleased();
  return record;
}

void CPartRegistry::ForgetReleased() {
  std::erase_if(inputs_, [](const auto& entry) { return entry.second.expired(); });
  insertionsSincePrune_ = 0;
}

std::shared_ptr<PartRecord> CPartRegistry::CreateNew(const std::string& name, PartKind kind,
                                                     std::string_view contentType) {
  if (auto problem = PartNameProblem(name)) {
    ThrowUsageError(E_INVALIDARG, "\"" + name + "\" is not a valid part name: it " + *problem);
  }
  // Names the package format gives a meaning of its own.
  if (IsRelationshipsPartName(name) || PartNameKey(name) == PartNameKey("/" + std::string(kContentTypesItemName)) ||
      ParsePieceItemName(name.substr(1))) {
    ThrowUsageError(E_INVALIDARG, name + ": the name of a relationships part, of the content types or of a piece");
  }
  const std::string key = PartNameKey(name);
  // Clashes are checked against the input through package_.Find and against earlier new parts by
  // key; either throws kHrAlreadyExists.
  if (package_.Find(name) || createdNames_.count(key)) {
    ThrowUsageError(kHrAlreadyExists, name + ": the package already has a part of that name");
  }
  auto record = std::make_shared<PartRecord>();
  record->name = name;
  // IdCount, taken before push_back, equals the package's part count plus created_'s size, which
  // is exactly the created_ index Record computes for this id.
  record->id = IdCount();
  record->kind = kind;
  record->contentType = std::string(contentType);
  record->linksLoaded = true;  // a new part has no relationships
  createdNames_.emplace(key, record->id);
  created_.push_back(record);
  return record;
}

std::shared_ptr<PartRecord> CPartRegistry::Record(std::uint32_t id) {
  const std::vector<PackagePart>& parts = package_.Parts();
  if (id < parts.size()) return ForInput(parts[id]);
  return created_.at(id - parts.size());
}

const std::string& CPartRegistry::NameOf(std::uint32_t id) const {
  const std::vector<PackagePart>& parts = package_.Parts();
  return id < parts.size() ? parts[id].name : created_.at(id - parts.size())->name;
}

void CPartRegistry::KeepChanged(const std::shared_ptr<PartRecord>& record) {
  if (record->input) changed_.emplace(record->id, record);
}

void CPartRegistry::ReleaseWritten(std::uint32_t id) { changed_.erase(id); }

void CPartRegistry::LoadLinks(PartRecord& record) {
  if (record.linksLoaded) return;
  for (PackageLink& link : package_.ReadRelationships(record.name)) {
    // A relationship whose target is not a part of the package gets kExternalTarget.
    record.links.push_back({std::move(link.relationship), link.target ? link.target->id : kExternalTarget});
  }
  record.linksLoaded = true;
}

std::uint32_t CPartRegistry::IdCount() const {
  return static_cast<std::uint32_t>(package_.Parts().size() + created_.size());
}

std::string CPartRegistry::NewRelationshipId(const PartRecord& record) {
  // Tries "R<n>" from one past the link count upward: with links R1 and R3, n starts at 3, R3 is
  // taken, so R4 is returned.
  for (std::size_t n = record.links.size() + 1;; ++n) {
    std::string id = "R" + std::to_string(n);
    const bool used = std::any_of(record.links.begin(), record.links.end(),
                                  [&](const PartLink& link) { return link.relationship.id == id; });
    if (!used) return id;
  }
}
