#pragma once
// CPackageWriter: writes the output package as the filter sends its parts.
//
// Each part is written when it is sent, its content compressed on the way
// (or, when the part goes out unchanged, its stored bytes copied as they
// stand), together with everything its relationships point at that does not
// travel through the pipeline by itself: its print ticket, its required
// resources and their own resources, thumbnails, metadata. New font parts
// whose font option asks for it are obfuscated with the key in their name.
// The relationships parts and "[Content_Types].xml" are written last, when
// every part is known: a relationship whose target was never written is
// dropped, and a relationships part or content-types item that comes out
// exactly as the input had it is copied from the input byte for byte.

#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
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

  // The number of parts written so far.
  std::size_t PartCount() const { return parts_.size(); }

 private:
  struct WrittenPart {
    std::string name;
    std::string contentType;
    bool sameAsInput = false;  // an input part listed with its input content type
  };
  struct WrittenLinks {
    std::string source;                          // part name, "/" for the package
    const PackagePart* inputRelationships = nullptr;  // the input's relationships part
    bool edited = false;
    std::vector<std::pair<Relationship, std::string>> links;  // with the target's name key ("" when external)
  };

  void WritePart(PartRecord& record);
  void WriteContent(PartRecord& record);
  void WriteTargets(PartRecord& record);
  void KeepLinks(PartRecord& record);
  void WriteRelationships(const WrittenLinks& written);
  void WriteContentTypes();
  void AddMarkup(const std::string& itemName, const std::string& markup);
  std::string WrittenContentType(const PartRecord& record) const;

  CPartRegistry& registry_;
  COutputFile& file_;
  CZipWriter zip_;
  std::time_t now_;
  std::vector<WrittenPart> parts_;
  std::unordered_map<std::string, std::size_t> written_;  // part name key -> parts_
  std::vector<WrittenLinks> links_;
  bool rootKept_ = false;
  bool finished_ = false;
};
