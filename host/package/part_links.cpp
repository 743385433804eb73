/*
 * Finds, adds, repoints and removes the relationships that a filter may change on a part record:
 * print tickets, thumbnails and required resources. Each change goes through Retarget or erase_if
 * and sets linksEdited, so the record's relationships are written anew rather than copied from the
 * input. A required resource is recognised by an internal target and the required-resource type.
 * It is matched by name through PartNameKey, so names that differ only in case or percent-encoding
 * match.
 */
#include "host/package/part_links.h"

#include <algorithm>

#include "host/package/part_name.h"

namespace {

bool IsRequiredResource(const PartLink& link) {
  return link.IsInternal() && IsType(kRequiredResourceType, link.relationship.type);
}

// Whether link is a required resource whose part name has key.
bool IsRequiredResourceNamed(const CPartRegistry& registry, const PartLink& link, std::string_view key) {
  return IsRequiredResource(link) && PartNameKey(registry.NameOf(link.target)) == key;
}

// When link is null, a relationship with an id from NewRelationshipId and the given type is
// appended, then filled in below like an existing one.
void Retarget(PartRecord& record, PartLink* link, std::string_view type, const PartRecord& target) {
  if (!link) {
    record.links.push_back({{CPartRegistry::NewRelationshipId(record), std::string(type), {}, false}, kExternalTarget});
    link = &record.links.back();
  }
  // An absolute target needs no resolving against the source's folder.
  link->relationship.target = target.name;
  link->relationship.external = false;
  link->target = target.id;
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

void SetPrintTicket(PartRecord& record, const PartRecord& ticket, XpsFlavour flavour) {
  // Only the first print-ticket relationship is repointed; a new one is added only when none of
  // the type's names is present.
  Retarget(record, FindLink(record, kPrintTicketType), TypeName(kPrintTicketType, flavour), ticket);
}

void SetThumbnail(PartRecord& record, const PartRecord& thumbnail) {
  Retarget(record, FindLink(record, kThumbnailType), kThumbnailType, thumbnail);
}

std::vector<std::shared_ptr<PartRecord>> RequiredResources(CPartRegistry& registry, const PartRecord& page) {
  std::vector<std::shared_ptr<PartRecord>> resources;
  for (const PartLink& link : page.links) {
    if (IsRequiredResource(link)) resources.push_back(registry.Target(link));
  }
  return resources;
}

std::shared_ptr<PartRecord> FindRequiredResource(CPartRegistry& registry, const PartRecord& page,
                                                 std::string_view name) {
  const std::string key = PartNameKey(name);
  for (const PartLink& link : page.links) {
    if (IsRequiredResourceNamed(registry, link, key)) return registry.Target(link);
  }
  return nullptr;
}

void AddRequiredResource(PartRecord& page, const PartRecord& resource, XpsFlavour flavour) {
  const bool present = std::any_of(page.links.begin(), page.links.end(), [&](const PartLink& link) {
    // Presence is decided by target id, so calling this twice for the same resource adds one
    // relationship only.
    return IsRequiredResource(link) && link.target == resource.id;
  });
  if (!present) Retarget(page, nullptr, TypeName(kRequiredResourceType, flavour), resource);
}

bool RemoveRequiredResource(const CPartRegistry& registry, PartRecord& page, std::string_view name) {
  const std::string key = PartNameKey(name);
  const std::size_t removed =
      std::erase_if(page.links, [&](const PartLink& link) { return IsRequiredResourceNamed(registry, link, key); });
  if (removed > 0) page.linksEdited = true;
  return removed > 0;
}
