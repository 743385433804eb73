#include "host/package/package_writer.h"

#include <algorithm>

#include "host/package/font_obfuscation.h"
#include "host/package/host_error.h"
#include "host/package/part_name.h"

CPackageWriter::CPackageWriter(CPartRegistry& registry, COutputFile& file, ZipFormatLimits limits)
    : registry_(registry), file_(file), zip_(file, limits), now_(std::time(nullptr)) {}

void CPackageWriter::Send(PartRecord& record) {
  if (finished_) ThrowUsageError(E_UNEXPECTED, record.name + ": sent after the output was completed");
  if (record.kind != PartKind::kPackageRoot) {
    WritePart(record);
    return;
  }
  if (rootKept_) return;
  registry_.LoadLinks(record);
  record.sent = true;
  WriteTargets(record);
  KeepLinks(record);
  rootKept_ = true;
}

void CPackageWriter::WritePart(PartRecord& record) {
  if (record.sent) return;
  const std::string key = PartNameKey(record.name);
  if (written_.count(key)) {
    // Another record of the same input part (a page listed twice): the
    // output holds it already, unless this one carries other content.
    if (record.content || record.IsNew()) {
      ThrowUsageError(kHrAlreadyExists, record.name + ": a part of that name was already sent with other content");
    }
    return;
  }
  if (record.writing) {
    ThrowUsageError(E_UNEXPECTED, record.name + ": sent while its write stream is still open");
  }
  const std::string contentType = WrittenContentType(record);
  written_.emplace(key, parts_.size());
  parts_.push_back({record.name, contentType, record.input && contentType == record.input->contentType});
  record.sent = true;
  WriteContent(record);
  registry_.LoadLinks(record);
  WriteTargets(record);
  KeepLinks(record);
}

std::string CPackageWriter::WrittenContentType(const PartRecord& record) const {
  if (record.kind == PartKind::kFont) {
    if (record.obfuscated) return std::string(kObfuscatedFontContentType);
    if (SameContentType(record.contentType, kObfuscatedFontContentType)) return std::string(kFontContentType);
  }
  if (record.contentType.empty()) {
    ThrowUsageError(E_UNEXPECTED, record.name + ": the part has no content type (none was set, and its extension "
                                                "names none)");
  }
  return record.contentType;
}

void CPackageWriter::WriteContent(PartRecord& record) {
  const CXpsPackage& package = registry_.Package();
  // XOR is its own inverse: the same pass obfuscates a plain font and
  // restores an obfuscated one.
  const bool flipObfuscation = record.kind == PartKind::kFont && record.obfuscated != record.storedObfuscated;
  if (!record.content && record.input && !record.compressionChanged && !flipObfuscation) {
    package.CopyStored(*record.input, zip_);
    return;
  }
  std::unique_ptr<CByteSource> source;
  if (record.content) {
    source = std::make_unique<CMemorySource>(record.content);
  } else if (record.input) {
    source = package.OpenContent(*record.input);
  } else {
    ThrowUsageError(E_UNEXPECTED, record.name + ": the part was created but never given content");
  }
  if (flipObfuscation) {
    std::optional<FontObfuscationKey> key = FontObfuscationKeyOf(record.name);
    if (!key) ThrowUsageError(E_INVALIDARG, record.name + ": only a font named by a GUID can be obfuscated");
    source = std::make_unique<CFontObfuscatingSource>(std::move(source), *key);
  }
  zip_.AddItem(std::string_view(record.name).substr(1), *source, record.compression, now_);
}

void CPackageWriter::WriteTargets(PartRecord& record) {
  // The pipeline's own parts are sent by the filter; a relationship to one
  // stays only if it is.
  for (PartLink& link : record.links) {
    if (link.target && !IsDocumentStructure(link.target->kind)) WritePart(*link.target);
  }
}

void CPackageWriter::KeepLinks(PartRecord& record) {
  WrittenLinks kept;
  kept.source = record.name;
  if (record.input || record.kind == PartKind::kPackageRoot) {
    kept.inputRelationships = registry_.Package().RelationshipsPartOf(record.name);
  }
  if (record.links.empty() && !kept.inputRelationships) return;
  kept.edited = record.linksEdited;
  for (const PartLink& link : record.links) {
    kept.links.emplace_back(link.relationship, link.target ? PartNameKey(link.target->name) : std::string());
  }
  links_.push_back(std::move(kept));
}

void CPackageWriter::WriteRelationships(const WrittenLinks& written) {
  std::vector<Relationship> kept;
  bool dropped = false;
  for (const auto& [relationship, targetKey] : written.links) {
    if (targetKey.empty() || written_.count(targetKey)) {
      kept.push_back(relationship);
    } else {
      dropped = true;
    }
  }
  const PackagePart* input = written.inputRelationships;
  const std::string name = input ? input->name : RelationshipsPartName(written.source);
  if (input && !written.edited && !dropped) {
    registry_.Package().CopyStored(*input, zip_);
    parts_.push_back({name, input->contentType, true});
    return;
  }
  if (kept.empty()) return;
  AddMarkup(name.substr(1), SerializeRelationships(kept));
  parts_.push_back({name, std::string(kRelationshipsContentType),
                    input && input->contentType == kRelationshipsContentType});
}

void CPackageWriter::WriteContentTypes() {
  const CXpsPackage& package = registry_.Package();
  const bool sameParts = parts_.size() == package.Parts().size() &&
                         std::all_of(parts_.begin(), parts_.end(), [](const WrittenPart& part) { return part.sameAsInput; });
  if (sameParts) {
    package.CopyContentTypes(zip_);
    return;
  }
  // The input's defaults, its overrides of the parts written, and an
  // override for every written part they do not describe. (A new default
  // would change what the extension means for parts added later.)
  CContentTypes types;
  for (const CContentTypes::Default& entry : package.ContentTypes().Defaults()) {
    types.AddDefault(entry.extension, entry.contentType);
  }
  for (const CContentTypes::Override& entry : package.ContentTypes().Overrides()) {
    if (written_.count(PartNameKey(entry.partName))) types.AddOverride(entry.partName, entry.contentType);
  }
  for (const WrittenPart& part : parts_) {
    const std::optional<std::string> listed = types.Lookup(part.name);
    if (!listed || *listed != part.contentType) types.AddOverride(part.name, part.contentType);
  }
  AddMarkup(std::string(kContentTypesItemName), types.Serialize());
}

void CPackageWriter::AddMarkup(const std::string& itemName, const std::string& markup) {
  CMemorySource source(std::make_shared<const std::vector<BYTE>>(markup.begin(), markup.end()));
  zip_.AddItem(itemName, source, ZipCompression::kNormal, now_);
}

void CPackageWriter::Finish() {
  if (finished_) return;
  if (!rootKept_) {
    // The filter never sent the package root: its relationships still go
    // out (the fixed representation above all), its metadata does not.
    PartRecord& root = *registry_.Root();
    registry_.LoadLinks(root);
    KeepLinks(root);
    rootKept_ = true;
  }
  for (const WrittenLinks& written : links_) WriteRelationships(written);
  WriteContentTypes();
  zip_.Finish();
  finished_ = true;
}
