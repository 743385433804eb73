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
//
// What is kept for each part is small (its name, a content type shared
// with the other parts of that type, where its items are), because a
// package of many pages has many parts.

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/package/byte_source.h"
#include "host/package/content_types.h"
#include "host/package/relationships.h"
#include "host/package/xps_names.h"
#include "host/package/zip_archive.h"
#include "host/package/zip_writer.h"

struct PackagePart {
  std::string name;             // "/" + the item name of the whole part
  std::string_view contentType;  // held by the package
  std::uint32_t id = 0;         // its index in Parts()
  std::uint32_t firstItem = 0;  // where its items start in the package's item order
  std::uint32_t itemCount = 0;  // how many ZIP items hold it (pieces)
  std::uint16_t method = kZipStored;  // how its (first) item is stored
  std::uint64_t size = 0;       // bytes of content
};

// A relationship of a part, with its internal target resolved.
struct PackageLink {
  Relationship relationship;
  const PackagePart* target = nullptr;  // null for an external target
};

class CXpsPackage {
 public:
  // Opens the package at path; messages name it name, when given.
  explicit CXpsPackage(const std::string& path, const std::string& name = {});

  // The package as messages name it.
  const std::string& Name() const { return archive_.Name(); }
  const std::vector<PackagePart>& Parts() const { return parts_; }
  const CContentTypes& ContentTypes() const { return contentTypes_; }
  XpsFlavour Flavour() const { return flavour_; }
  // The FixedDocumentSequence the package root points at.
  const PackagePart& FixedRepresentation() const { return *fixedRepresentation_; }

  // The part with a name equivalent to partName, or null.
  const PackagePart* Find(std::string_view partName) const;

  // The ZIP items that hold part, in order.
  std::span<const std::uint32_t> ItemsOf(const PackagePart& part) const;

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
  // The whole content of part, which must hold no more than ceiling bytes
  // (for the message: what "may hold" that much, e.g. "a print ticket").
  std::vector<BYTE> ReadContent(const PackagePart& part, std::uint64_t ceiling, const char* what) const;

  // Copies the ZIP items of part into writer as they are stored, under the
  // same names, checking their data against their checksums on the way.
  void CopyStored(const PackagePart& part, CZipWriter& writer) const;
  // The same for "[Content_Types].xml".
  void CopyContentTypes(CZipWriter& writer) const;

 private:
  void MapItems();
  void AddPart(std::string name, std::span<const std::uint32_t> items);
  void IndexParts();
  void ReadContentTypes();
  void FindFixedRepresentation();
  void CopyItem(std::size_t index, CZipWriter& writer) const;
  std::vector<const PackagePart*> ReadReferences(const PackagePart& source, std::string_view rootName,
                                                  std::string_view childName,
                                                  std::string_view targetContentType) const;

  CZipArchive archive_;
  std::vector<PackagePart> parts_;
  std::vector<std::uint32_t> itemOrder_;  // every part's items, part after part
  // Part ids sorted by the hash of their name key; Find checks the key of
  // each part with the hash it looks for.
  std::vector<std::pair<std::size_t, std::uint32_t>> index_;
  std::set<std::string, std::less<>> contentTypeNames_;  // each content type once
  std::optional<std::size_t> contentTypesItem_;
  CContentTypes contentTypes_;
  XpsFlavour flavour_ = XpsFlavour::kXps;
  const PackagePart* fixedRepresentation_ = nullptr;
};
