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

struct PartRecord;

// One relationship of a part.
struct PartLink {
  Relationship relationship;           // Id, type, target as written, external
  std::shared_ptr<PartRecord> target;  // the internal target; null for an external one
};

// The id of the package root's record; other records have the id of their
// input part, or one above the input's ids for a part the filter created.
inline constexpr std::uint32_t kPackageRootId = 0xFFFFFFFFu;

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
class CPartRegistry {
 public:
  explicit CPartRegistry(const CXpsPackage& package);

  const CXpsPackage& Package() const { return package_; }

  // The record of an input part: the same one while anybody holds it.
  std::shared_ptr<PartRecord> ForInput(const PackagePart& part);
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
  std::unordered_map<std::string, std::shared_ptr<PartRecord>> created_;  // by part name key
  std::size_t insertionsSincePrune_ = 0;
};
