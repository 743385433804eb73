#include "host/package/package_writer.h"

#include <algorithm>

#include "host/package/font_obfuscation.h"
#include "host/package/host_error.h"
#include "host/package/part_name.h"

CPackageWriter::CPackageWriter(CPartRegistry& registry, COutputFile& file, ZipFormatLimits limits)
    : registry_(registry), file_(file), zip_(file, limits), now_(std::time(nullptr)) {}

void CPackageWriter::Send(PartRecord& record) {
  if (finished_) ThrowUsageError(E_UNEXPECTED, record.name + ": sent after the output was completed");
  if (record.kind == PartKind::kPackageRoot) {
    if (rootKept_) return;
    record.sent = true;
    rootKept_ = true;
  } else if (!WritePart(record)) {
    return;
  }
  WriteReached(record);
}

void CPackageWriter::WriteReached(PartRecord& first) {
  // Depth first, in the order of each part's relationships, with a stack of
  // its own: a client can chain relationships as deep as it likes.
  std::vector<std::uint32_t> pending;  // ids of the targets still to visit, the next on top
  const std::size_t keptBefore = links_.size();
  auto visit = [&](PartRecord& record) {
    registry_.LoadLinks(record);
    KeepLinks(record);
    for (auto link = record.links.rbegin(); link != record.links.rend(); ++link) {
      if (link->IsInternal()) pending.push_back(link->target);
    }
    registry_.ReleaseWritten(record.id);
  };
  visit(first);
  while (!pending.empty()) {
    const std::shared_ptr<PartRecord> target = registry_.Record(pending.back());
    pending.pop_back();
    // The pipeline's own parts are sent by the filter; a relationship to one
    // stays only if it is. Relationships parts are written as
    // relationships, not as parts.
    if (IsDocumentStructure(target->kind) || IsRelationshipsPartName(target->name)) continue;
    if (WritePart(*target)) visit(*target);
  }
  WriteCompleteRelationships(keptBefore);
}

// Relationships whose targets are all written come out now rather than at
// the end: they would come out the same then, and a job of many pages would
// otherwise keep every page's links until its last page. Those still
// waiting for a target wait for the end.
void CPackageWriter::WriteCompleteRelationships(std::size_t first) {
  auto waiting = links_.begin() + static_cast<std::ptrdiff_t>(first);
  for (auto kept = waiting; kept != links_.end(); ++kept) {
    if (IsComplete(*kept)) {
      WriteRelationships(*kept);
    } else {
      if (waiting != kept) *waiting = std::move(*kept);
      ++waiting;
    }
  }
  links_.erase(waiting, links_.end());
}

bool CPackageWriter::IsComplete(const WrittenLinks& written) const {
  return std::all_of(written.targets.begin(), written.targets.end(), [this](std::uint32_t target) {
    return target == kExternalTarget || IsWritten(target);
  });
}

void CPackageWriter::MarkWritten(std::uint32_t id) {
  if (id >= written_.size()) written_.resize(std::max<std::size_t>(id + 1, registry_.IdCount()));
  written_[id] = true;
}

void CPackageWriter::ListInputPart(const PackagePart& part, std::string_view contentType) {
  MarkWritten(part.id);
  ++inputPartsWritten_;
  if (contentType != part.contentType) listed_.push_back({part.name, std::string(contentType)});
}

bool CPackageWriter::WritePart(PartRecord& record) {
  if (record.sent) return false;
  if (IsWritten(record.id)) {
    // Another record of the same input part (a page listed twice): the
    // output holds it already, unless this one carries other content.
    if (record.content) {
      ThrowUsageError(kHrAlreadyExists, record.name + ": a part of that name was already sent with other content");
    }
    return false;
  }
  if (record.writing) {
    ThrowUsageError(E_UNEXPECTED, record.name + ": sent while its write stream is still open");
  }
  const std::string contentType = WrittenContentType(record);
  if (record.input) {
    ListInputPart(*record.input, contentType);
  } else {
    MarkWritten(record.id);
    listed_.push_back({record.name, contentType});
  }
  record.sent = true;
  WriteContent(record);
  return true;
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

void CPackageWriter::KeepLinks(PartRecord& record) {
  WrittenLinks kept;
  kept.source = record.input;
  if (record.input || record.kind == PartKind::kPackageRoot) {
    kept.inputRelationships = registry_.Package().RelationshipsPartOf(record.name);
  }
  if (record.links.empty() && !kept.inputRelationships) return;
  kept.edited = record.linksEdited;
  for (const PartLink& link : record.links) {
    kept.targets.push_back(link.target);
    if (kept.edited) kept.relationships.push_back(link.relationship);
  }
  links_.push_back(std::move(kept));
}

void CPackageWriter::WriteRelationships(const WrittenLinks& written) {
  const CXpsPackage& package = registry_.Package();
  const bool complete = IsComplete(written);
  const PackagePart* input = written.inputRelationships;
  if (input && !written.edited && complete) {
    package.CopyStored(*input, zip_);
    ListInputPart(*input, input->contentType);
    return;
  }
  // The relationships the output keeps: those whose target it holds. The
  // input's are read again for that, only in this rare case.
  const std::string source = written.source ? written.source->name : "/";
  std::vector<Relationship> kept;
  if (written.edited) {
    for (std::size_t i = 0; i < written.targets.size(); ++i) {
      if (written.targets[i] == kExternalTarget || IsWritten(written.targets[i])) {
        kept.push_back(written.relationships[i]);
      }
    }
  } else {
    for (PackageLink& link : package.ReadRelationships(source)) {
      if (!link.target || IsWritten(link.target->id)) kept.push_back(std::move(link.relationship));
    }
  }
  if (kept.empty()) return;
  const std::string name = input ? input->name : RelationshipsPartName(source);
  AddMarkup(name.substr(1), SerializeRelationships(kept));
  if (input) {
    ListInputPart(*input, kRelationshipsContentType);
  } else {
    listed_.push_back({name, std::string(kRelationshipsContentType)});
  }
}

void CPackageWriter::WriteContentTypes() {
  const CXpsPackage& package = registry_.Package();
  if (inputPartsWritten_ == package.Parts().size() && listed_.empty()) {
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
    const PackagePart* part = package.Find(entry.partName);
    if (part && IsWritten(part->id)) types.AddOverride(entry.partName, entry.contentType);
  }
  for (const ListedPart& part : listed_) {
    const std::optional<std::string> type = types.Lookup(part.name);
    if (!type || *type != part.contentType) types.AddOverride(part.name, part.contentType);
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
