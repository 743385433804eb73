/*
 * Turns the markup of a relationships part into Relationship values and back. ParseRelationships
 * parses the whole part with ParseXmlPart, checks the root and then each child element, and throws
 * an invalid-input error carrying the part name and line for anything it refuses.
 * SerializeRelationships writes the list in order with every attribute escaped, and adds
 * TargetMode only for external relationships.
 */
#include "host/package/relationships.h"

#include <set>

#include "host/package/host_error.h"
#include "host/package/xml_markup.h"
#include "host/package/xps_names.h"

namespace {

// Messages read "part:line: message"; XmlLine gives 0 for a null node, so a missing root still
// yields a message.
[[noreturn]] void ThrowAt(std::string_view part, const xmlNode* node, const std::string& message) {
  ThrowInvalidInput(std::string(part) + ":" + std::to_string(XmlLine(node)) + ": " + message);
}

}  // namespace

std::vector<Relationship> ParseRelationships(const std::vector<BYTE>& markup, std::string_view relsPartName) {
  XmlDocPtr document = ParseXmlPart(markup, relsPartName);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (!IsXmlElement(root, kRelationshipsNamespace, "Relationships")) {
    ThrowAt(relsPartName, root, "the root element is not Relationships of the relationships namespace");
  }
  std::vector<Relationship> relationships;
  std::set<std::string> ids;
  // Only element children count. Text, comments and processing instructions between relationships
  // are skipped, but any element other than Relationship in the relationships namespace is
  // refused.
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (!IsXmlElement(node, kRelationshipsNamespace, "Relationship")) {
      ThrowAt(relsPartName, node, std::string("unexpected element ") + reinterpret_cast<const char*>(node->name));
    }
    Relationship relationship;
    // An Id, Type or Target that is present but empty is refused, just as a missing one is.
    const char* required[] = {"Id", "Type", "Target"};
    std::string* fields[] = {&relationship.id, &relationship.type, &relationship.target};
    for (int i = 0; i < 3; ++i) {
      std::optional<std::string> value = XmlAttribute(node, required[i]);
      if (!value || value->empty()) ThrowAt(relsPartName, node, std::string("a relationship has no ") + required[i]);
      *fields[i] = std::move(*value);
    }
    // Without TargetMode a relationship is internal. The value is compared exactly, so "external"
    // in any other case is refused.
    if (std::optional<std::string> mode = XmlAttribute(node, "TargetMode")) {
      if (*mode == "External") {
        relationship.external = true;
      } else if (*mode != "Internal") {
        ThrowAt(relsPartName, node, "relationship " + relationship.id + " has an unknown TargetMode \"" + *mode + "\"");
      }
    }
    // Ids are compared exactly. This check comes after the attribute checks, so a relationship
    // that lacks a Type is reported for that and not as a duplicate.
    if (!ids.insert(relationship.id).second) {
      ThrowAt(relsPartName, node, "the Id \"" + relationship.id + "\" is used twice");
    }
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

std::string SerializeRelationships(const std::vector<Relationship>& relationships) {
  std::string markup = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Relationships xmlns=\"";
  markup += kRelationshipsNamespace;
  markup += "\">\n";
  for (const Relationship& relationship : relationships) {
    markup += "<Relationship Id=\"" + EscapeXmlAttribute(relationship.id) + "\" Type=\"" +
              EscapeXmlAttribute(relationship.type) + "\" Target=\"" + EscapeXmlAttribute(relationship.target) + "\"";
    if (relationship.external) markup += " TargetMode=\"External\"";
    markup += "/>\n";
  }
  markup += "</Relationships>\n";
  return markup;
}
