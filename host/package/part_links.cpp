#include "host/package/part_links.h"

#include <algorithm>

#include "host/package/part_name.h"

namespace {

bool Targets(const PartLink& link, std::string_view key) {
  return link.target && PartNameKey(link.target->name) == key;
}

void Retarget(PartRecord& record, PartLink* link, std::string_view type, const std::shared_ptr<PartRecord>& target) {
  if (!link) {
    record.links.push_back({{CPartRegistry::NewRelationshipId(record), std::string(type), {}, false}, nullptr});
    link = &record.links.back();
  }
  // An absolute target needs no resolving against the source's folder.
  link->relationship.target = target->name;
  link->relationship.external = false;
  link->target = target;
  record.linksEdited = true;
}

}  // namespace

PartLink* FindLink(PartRecord& record, const RelationshipTypeNames& names) {
  auto found = std::find_if(record.links.begin(), record.links.end(),
                            [&](const PartLink& link) { return IsType(names, link.relationship.type); });
  return found == record.links.end() ? nullptr : &*found;
}

PartLink* FindLink(PartRecord& record, std::string_view type) {
  auto found = std::find_if(record.links.begin(), record.links.end(),
                            [&](const PartLink& link) { return link.relationship.type == type; });
  return found == record.links.end() ? nullptr : &*found;
}

void SetPrintTicket(PartRecord& record, const std::shared_ptr<PartRecord>& ticket, XpsFlavour flavour) {
  Retarget(record, FindLink(record, kPrintTicketType), TypeName(kPrintTicketType, flavour), ticket);
}

void SetThumbnail(PartRecord& record, const std::shared_ptr<PartRecord>& thumbnail) {
  Retarget(record, FindLink(record, kThumbnailType), kThumbnailType, thumbnail);
}

std::vector<std::shared_ptr<PartRecord>> RequiredResources(PartRecord& page) {
  std::vector<std::shared_ptr<PartRecord>> resources;
  for (const PartLink& link : page.links) {
    if (link.target && IsType(kRequiredResourceType, link.relationship.type)) resources.push_back(link.target);
  }
  return resources;
}

std::shared_ptr<PartRecord> FindRequiredResource(PartRecord& page, std::string_view name) {
  const std::string key = PartNameKey(name);
  for (const PartLink& link : page.links) {
    if (IsType(kRequiredResourceType, link.relationship.type) && Targets(link, key)) return link.target;
  }
  return nullptr;
}

void AddRequiredResource(PartRecord& page, const std::shared_ptr<PartRecord>& resource, XpsFlavour flavour) {
  if (FindRequiredResource(page, resource->name)) return;
  Retarget(page, nullptr, TypeName(kRequiredResourceType, flavour), resource);
}

bool RemoveRequiredResource(PartRecord& page, std::string_view name) {
  const std::string key = PartNameKey(name);
  const std::size_t removed = std::erase_if(page.links, [&](const PartLink& link) {
    return IsType(kRequiredResourceType, link.relationship.type) && Targets(link, key);
  });
  if (removed > 0) page.linksEdited = true;
  return removed > 0;
}
