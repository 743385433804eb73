#pragma once
// The relationships of a part that the pipeline lets a filter see and
// change: the print ticket of the sequence, a document or a page, the
// required resources of a page, the thumbnail of the package. Every change
// marks the record's relationships as edited, so that the writer writes them
// anew instead of copying the input's. Targets are found through the
// registry, which holds or makes their records.

#include <memory>
#include <string_view>
#include <vector>

#include "host/package/part_record.h"

// The first relationship of record whose type is one of names, or null.
PartLink* FindLink(PartRecord& record, const RelationshipTypeNames& names);
PartLink* FindLink(PartRecord& record, std::string_view type);

// Points the print-ticket relationship of record at ticket (adding one in
// the package's flavour when there is none).
void SetPrintTicket(PartRecord& record, const PartRecord& ticket, XpsFlavour flavour);

// Points the thumbnail relationship of record at thumbnail (adding one).
void SetThumbnail(PartRecord& record, const PartRecord& thumbnail);

// The required resources of a page, in the order of its relationships.
std::vector<std::shared_ptr<PartRecord>> RequiredResources(CPartRegistry& registry, const PartRecord& page);

// The required resource of page with a name equivalent to name, or null.
std::shared_ptr<PartRecord> FindRequiredResource(CPartRegistry& registry, const PartRecord& page,
                                                 std::string_view name);

// Makes resource a required resource of page; nothing changes when it
// already is one.
void AddRequiredResource(PartRecord& page, const PartRecord& resource, XpsFlavour flavour);

// Removes the required-resource relationships of page to name; false when
// there was none.
bool RemoveRequiredResource(const CPartRegistry& registry, PartRecord& page, std::string_view name);
