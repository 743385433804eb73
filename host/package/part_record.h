#pragma once
// What the job knows about each part on its way from the input to the
// output: its name and kind, where its content comes from, the changes the
// filter made to it, and its relationships as the output will hold them.
// A record is shared by the pipeline objects that stand for the part and by
// the package writer; everything here runs on the job's thread.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/package/relationships.h"
#include "host/package/xps_package.h"
#include "host/package/zip_writer.h"

enum class PartKind {
  kPackageRoot,  // not a part: the package itself, holder of the package relationships
  kFixedDocumentSequence,
  kFixedDocument,
  kFixedPage,
  kPrintTicket,
  kFont,
  kImage,
  kColorProfile,
  kResourceDictionary,
  kThumbnail,
  kOther,
};

// The kind of an input part, from its content type.
PartKind KindOfContentType(std::string_view contentType);

// The sequence, the documents and the pages travel through the pipeline on
// their own; everything else travels with the part that points at it.
constexpr bool IsDocumentStructure(PartKind kind) {
  return kind == PartKind::kFixedDocumentSequence || kind == PartKind::kFixedDocument ||
         kind == PartKind::kFixedPage;
}

// The id of the package root's record; other records have the id of their
// input part, or one above the input's ids for a part the filter created.
inline constexpr std::uint32_t kPackageRootId = 0xFFFFFFFFu;
// The target of a relationship that points outside the package.
inline constexpr std::uint32_t kExternalTarget = 0xFFFFFFFEu;

// One relationship of a part. Its target is named by id, not held: the
// relationships of a package may form cycles (a part related to itself, two
// parts to each other), which shared ownership would never free.
// CPartRegistry::Target gives the target's record.
struct PartLink {
  Relationship relationship;              // Id, type, target as written, external
  std::uint32_t target = kExternalTarget;  // the internal target's id

  bool IsInternal() const { return target != kExternalTarget; }
};

struct PartRecord {
  std::string name;                   // the part name; for an input part, as the input spells it
  std::uint32_t id = kPackageRootId;
  PartKind kind = PartKind::kOther;
  const PackagePart* input = nullptr;  // null for a part the filter created
  std::string contentType;            // for fonts, of the plain font when obfuscated is false

  ZipCompression compression = ZipCompression::kNormal;
  bool compressionChanged = false;
  bool obfuscated = false;        // a font written obfuscated
  bool storedObfuscated = false;  // an input font that the input holds obfuscated

  // Content that replaces the input's, or a new part's content; null keeps
  // the input's. A page whose write stream was closed empty keeps its markup.
  std::shared_ptr<const std::vector<BYTE>> content;
  bool writing = false;  // a write stream is open on the part
  bool sent = false;     // written to the output: no further change is taken

  bool linksLoaded = false;
  bool linksEdited = false;  // the relationships differ from the input's
  std::vector<PartLink> links;

  bool IsNew() const { return input == nullptr; }
};

// Hands out one record per part, so that every object standing for a part
// sees the changes made through the others.
//
// Who holds a record: the pipeline objects that stand for its part, the
// package writer while it writes it, and the registry itself for the
// package root, for every part the filter created, and for an input part the
// filter changed, until it is written. An unchanged input part's record
// lives only while something uses it; asked for again, it is made afresh
// from the input, which describes it fully.
class CPartRegistry {
 public:
  explicit CPartRegistry(const CXpsPackage& package);

  const CXpsPackage& Package() const { return package_; }

  // The record of an input part: the same one while anybody holds it.
  std::shared_ptr<PartRecord> ForInput(const PackagePart& part);
  // The record of the part with id, an input part's or a new part's.
  std::shared_ptr<PartRecord> Record(std::uint32_t id);
  // The record link points at; null for an external target.
  std::shared_ptr<PartRecord> Target(const PartLink& link) {
    return link.IsInternal() ? Record(link.target) : nullptr;
  }
  // The part name of the part with id.
  const std::string& NameOf(std::uint32_t id) const;

  // Keeps record, which the filter changed, until ReleaseWritten: its
  // changes must reach the output even when no pipeline object holds it.
  void KeepChanged(const std::shared_ptr<PartRecord>& record);
  // The part with id is in the output; the registry need not keep it.
  void ReleaseWritten(std::uint32_t id);
  // The record of the package root.
  const std::shared_ptr<PartRecord>& Root() const { return root_; }

  // A record for a part the filter creates. name must be a valid part name
  // not used by the input or by an earlier new part; otherwise throws
  // CHostError (usage) with E_INVALIDARG or ERROR_ALREADY_EXISTS.
  std::shared_ptr<PartRecord> CreateNew(const std::string& name, PartKind kind, std::string_view contentType);

  // Fills record.links from the input's relationships, once. Throws
  // CHostError (invalid input) for a broken relationships part.
  void LoadLinks(PartRecord& record);

  // A relationship Id that none of record's links uses.
  static std::string NewRelationshipId(const PartRecord& record);

  // How many ids there are so far: the input's parts and the new ones.
  std::uint32_t IdCount() const;

 private:
  void ForgetReleased();

  const CXpsPackage& package_;
  std::shared_ptr<PartRecord> root_;
  std::unordered_map<std::uint32_t, std::weak_ptr<PartRecord>> inputs_;   // by id
  std::unordered_map<std::uint32_t, std::shared_ptr<PartRecord>> changed_;  // input parts changed, by id
  std::vector<std::shared_ptr<PartRecord>> created_;                      // by id, from the first after the input's
  std::unordered_map<std::string, std::uint32_t> createdNames_;            // part name key -> id
  std::size_t insertionsSincePrune_ = 0;
};
