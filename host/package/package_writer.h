#pragma once
// CPackageWriter: writes the output package as the filter sends its parts.
//
// Each part is written when it is sent, its content compressed on the way
// (or, when the part goes out unchanged, its stored bytes copied as they
// stand), together with everything its relationships point at that does not
// travel through the pipeline by itself: its print ticket, its required
// resources and their own resources, thumbnails, metadata. New font parts
// whose font option asks for it are obfuscated with the key in their name.
// A relationships part is written once every part it points at is written
// (a page's right after the page and its resources), the others and
// "[Content_Types].xml" last, when every part is known: a relationship whose
// target was never written is dropped, and a relationships part or
// content-types item that comes out exactly as the input had it is copied
// from the input byte for byte.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/package/output_file.h"
#include "host/package/part_record.h"
#include "host/package/zip_writer.h"

class CPackageWriter {
 public:
  CPackageWriter(CPartRegistry& registry, COutputFile& file, ZipFormatLimits limits = {});

  // Writes record and what travels with it. A part already written is not
  // written again; a different part under a name already written throws
  // CHostError (usage). Failures of the input or the output throw CHostError.
  void Send(PartRecord& record);

  // Writes the relationships parts, the content types and the central
  // directory. Nothing can be sent afterwards.
  void Finish();


 private:
  // A part written under a name or content type the input does not list.
  struct ListedPart {
    std::string name;
    std::string contentType;
  };
  // The relationships of a written part, until they are written. Only
  // what decides them is kept: where they are in the input, and what each
  // targets (an id, or kExternalTarget); the relationships themselves only
  // when the filter changed them.
  struct WrittenLinks {
    const PackagePart* source = nullptr;  // null for the package root
    const PackagePart* inputRelationships = nullptr;
    std::vector<std::uint32_t> targets;  // ids, or kExternalTarget
    bool edited = false;
    std::vector<Relationship> relationships;  // when edited
  };

  // Writes record's content unless it is written already; false then.
  bool WritePart(PartRecord& record);
  void WriteContent(PartRecord& record);
  // Keeps first's relationships, and writes every part they reach that does
  // not travel through the pipeline by itself, with its relationships.
  void WriteReached(PartRecord& first);
  void KeepLinks(PartRecord& record);
  // Writes the relationships kept from index first on whose targets are all
  // written, and keeps the others.
  void WriteCompleteRelationships(std::size_t first);
  bool IsComplete(const WrittenLinks& written) const;
  void WriteRelationships(const WrittenLinks& written);
  void WriteContentTypes();
  void AddMarkup(const std::string& itemName, const std::string& markup);
  std::string WrittenContentType(const PartRecord& record) const;
  bool IsWritten(std::uint32_t id) const { return id < written_.size() && written_[id]; }
  void MarkWritten(std::uint32_t id);
  // Records a written input part, listed under contentType.
  void ListInputPart(const PackagePart& part, std::string_view contentType);

  CPartRegistry& registry_;
  COutputFile& file_;
  CZipWriter zip_;
  std::time_t now_;
  std::vector<bool> written_;  // by part id
  std::size_t inputPartsWritten_ = 0;
  std::vector<ListedPart> listed_;  // new parts, and input parts under another content type
  std::vector<WrittenLinks> links_;
  bool rootKept_ = false;
  bool finished_ = false;
};
