/*
 * Parses, queries and writes a package's content-types item. Parse walks the children of the Types
 * root, accepts only Default and Override elements of the namespace, and fills an ordered list and
 * a lookup map for each kind. Each map holds list indexes, so lookups go by key while Serialize
 * keeps the package's order. Defaults are keyed by lower-cased extension and overrides by
 * PartNameKey, so duplicates are judged under those comparisons.
 */
#include "host/package/content_types.h"

#include "host/package/ascii.h"
#include "host/package/host_error.h"
#include "host/package/part_name.h"
#include "host/package/xml_markup.h"
#include "host/package/xps_names.h"

namespace {

// Every parse error begins with the item name and the offending node's line, then the message.
[[noreturn]] void ThrowAt(const xmlNode* node, const std::string& message) {
  ThrowInvalidInput(std::string(kContentTypesItemName) + ":" + std::to_string(XmlLine(node)) + ": " + message);
}

std::string RequiredAttribute(const xmlNode* node, const char* name) {
  std::optional<std::string> value = XmlAttribute(node, name);
  // An attribute that is present but empty counts as missing.
  if (!value || value->empty()) {
    ThrowAt(node, std::string(reinterpret_cast<const char*>(node->name)) + " has no " + name);
  }
  return *value;
}

}  // namespace

bool SameContentType(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

CContentTypes CContentTypes::Parse(const std::vector<BYTE>& markup) {
  XmlDocPtr document = ParseXmlPart(markup, kContentTypesItemName);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (!IsXmlElement(root, kContentTypesNamespace, "Types")) {
    ThrowAt(root, "the root element is not Types of the content-types namespace");
  }
  CContentTypes types;
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsXmlElement(node, kContentTypesNamespace, "Default")) {
      const std::string extension = RequiredAttribute(node, "Extension");
      // Parse rejects a duplicate, whereas AddDefault would quietly keep the first entry.
      if (types.HasDefault(extension)) ThrowAt(node, "extension \"" + extension + "\" has two defaults");
      types.AddDefault(extension, RequiredAttribute(node, "ContentType"));
    } else if (IsXmlElement(node, kContentTypesNamespace, "Override")) {
      const std::string partName = RequiredAttribute(node, "PartName");
      // The name is checked before the duplicate test, so an invalid name is reported as invalid.
      if (auto problem = PartNameProblem(partName)) ThrowAt(node, "override for \"" + partName + "\", which " + *problem);
      if (types.HasOverride(partName)) ThrowAt(node, "part \"" + partName + "\" has two overrides");
      types.AddOverride(partName, RequiredAttribute(node, "ContentType"));
    } else {
      ThrowAt(node, std::string("unexpected element ") + reinterpret_cast<const char*>(node->name));
    }
  }
  return types;
}

std::optional<std::string> CContentTypes::Lookup(std::string_view partName) const {
  // An override wins over a matching default: a part with an override and an extension that has a
  // default gets the override's type.
  if (auto found = overrideIndex_.find(PartNameKey(partName)); found != overrideIndex_.end()) {
    return overrides_[found->second].contentType;
  }
  // The key is lower-cased the same way defaultIndex_ keys are, so an upper-case extension finds a
  // lower-case default.
  if (auto found = defaultIndex_.find(LowerAscii(PartExtension(partName))); found != defaultIndex_.end()) {
    return defaults_[found->second].contentType;
  }
  return std::nullopt;
}

bool CContentTypes::HasDefault(std::string_view extension) const {
  return defaultIndex_.count(LowerAscii(extension)) != 0;
}

bool CContentTypes::HasOverride(std::string_view partName) const {
  return overrideIndex_.count(PartNameKey(partName)) != 0;
}

void CContentTypes::AddDefault(std::string_view extension, std::string_view contentType) {
  if (HasDefault(extension)) return;
  // The index is recorded before push_back, so it equals the position the new entry then takes.
  defaultIndex_.emplace(LowerAscii(extension), defaults_.size());
  // The extension keeps its given case, which is what Serialize writes.
  defaults_.push_back({std::string(extension), std::string(contentType)});
}

void CContentTypes::AddOverride(std::string_view partName, std::string_view contentType) {
  if (HasOverride(partName)) return;
  overrideIndex_.emplace(PartNameKey(partName), overrides_.size());
  overrides_.push_back({std::string(partName), std::string(contentType)});
}

std::string CContentTypes::Serialize() const {
  std::string markup = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Types xmlns=\"";
  markup += kContentTypesNamespace;
  markup += "\">\n";
  // All defaults come before all overrides, each in insertion order, with every value escaped for
  // an attribute.
  for (const Default& entry : defaults_) {
    markup += "<Default Extension=\"" + EscapeXmlAttribute(entry.extension) + "\" ContentType=\"" +
              EscapeXmlAttribute(entry.contentType) + "\"/>\n";
  }
  for (const Override& entry : overrides_) {
    markup += "<Override PartName=\"" + EscapeXmlAttribute(entry.partName) + "\" ContentType=\"" +
              EscapeXmlAttribute(entry.contentType) + "\"/>\n";
  }
  markup += "</Types>\n";
  return markup;
}
