#pragma once
// CXpsPackage: the input package, opened and checked, read lazily.
//
// Opening reads the ZIP central directory, maps the ZIP items to parts
// (joining the pieces of interleaved parts), checks every part name, reads
// the content types and the package relationships, and finds the fixed
// representation (the FixedDocumentSequence). Nothing else is read until it
// is asked for: the relationships of a part, the references of the sequence
// and of each document, and the content of each part, when the pipeline
// reaches them. So memory stays bounded by the largest part.
//
// Every failure throws CHostError (invalid input) with a message that names
// the part, and the line where a parser gives one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/package/byte_source.h"
#include "host/package/content_types.h"
#include "host/package/relationships.h"
#include "host/package/xps_names.h"
#include "host/package/zip_archive.h"
#include "host/package/zip_writer.h"

struct PackagePart {
  std::string name;                // "/" + the item name of the whole part
  std::string contentType;
  std::vector<std::size_t> items;  // the ZIP items that hold it, in order
  std::uint64_t size = 0;          // bytes of content
  std::uint16_t method = kZipStored;  // how its (first) item is stored
};

// A relationship of a part, with its internal target resolved.
struct PackageLink {
  Relationship relationship;
  const PackagePart* target = nullptr;  // null for an external target
};

class CXpsPackage {
 public:
  explicit CXpsPackage(const std::string& path);

  const std::string& Path() const { return archive_.Path(); }
  const std::vector<PackagePart>& Parts() const { return parts_; }
  const CContentTypes& ContentTypes() const { return contentTypes_; }
  XpsFlavour Flavour() const { return flavour_; }
  // The FixedDocumentSequence the package root points at.
  const PackagePart& FixedRepresentation() const { return *fixedRepresentation_; }

  // The part with a name equivalent to partName, or null.
  const PackagePart* Find(std::string_view partName) const;

  // The relationships of source ("/" for the package root) in the order the
  // package lists them; none when it has no relationships part. Every
  // internal target must be a part of the package.
  std::vector<PackageLink> ReadRelationships(std::string_view source) const;
  // The part that holds them, or null.
  const PackagePart* RelationshipsPartOf(std::string_view source) const;

  // The FixedDocument parts a sequence references, and the FixedPage parts
  // a document references, in order.
  std::vector<const PackagePart*> ReadDocumentReferences(const PackagePart& sequence) const;
  std::vector<const PackagePart*> ReadPageReferences(const PackagePart& document) const;

  // The content of part, read as it is consumed.
  std::unique_ptr<CByteSource> OpenContent(const PackagePart& part) const;
  std::vector<BYTE> ReadContent(const PackagePart& part) const;

  // Copies the ZIP items of part into writer as they are stored, under the
  // same names, checking their data against their checksums on the way.
  void CopyStored(const PackagePart& part, CZipWriter& writer) const;
  // The same for "[Content_Types].xml".
  void CopyContentTypes(CZipWriter& writer) const;

 private:
  void MapItems();
  void CheckPieces();
  void ReadContentTypes();
  void FindFixedRepresentation();
  void CopyItem(std::size_t index, CZipWriter& writer) const;
  std::vector<const PackagePart*> ReadReferences(const PackagePart& source, std::string_view rootName,
                                                  std::string_view childName,
                                                  std::string_view targetContentType) const;

  CZipArchive archive_;
  std::vector<PackagePart> parts_;
  std::unordered_map<std::string, std::size_t> index_;  // part name key -> part
  std::optional<std::size_t> contentTypesItem_;
  CContentTypes contentTypes_;
  XpsFlavour flavour_ = XpsFlavour::kXps;
  const PackagePart* fixedRepresentation_ = nullptr;
};
