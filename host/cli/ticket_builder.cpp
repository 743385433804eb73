#include "host/cli/ticket_builder.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstring>
#include <functional>
#include <span>

#include "driver/xps/filter/printticket/ticket_keywords.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "host/package/host_error.h"
#include "host/package/xml_markup.h"
#include "host/pipeline/wide_text.h"

namespace {

// What the ticket gets when the command line does not say.
constexpr char kDefaultFontName[] = "Arial";  // the filter's own default face
constexpr int kDefaultFontSize = 48;
constexpr int kDefaultAngle = 45;
constexpr std::array<int, 3> kDefaultColor = {0x80, 0x80, 0x80};
constexpr int kDefaultTransparency = 50;
constexpr int kDefaultResolution = 600;

// Keyword stems: a ticket's feature or parameter whose keyword starts with
// one of them belongs to that family and goes when the family is rewritten.
constexpr LPCWSTR kResolutionStems[] = {kResolutionFeature};
constexpr LPCWSTR kOrientationStems[] = {kOrientationFeature};
constexpr LPCWSTR kPaperStems[] = {kPaperSizeFeature, kOutputPaperSizeFeature};
constexpr LPCWSTR kWatermarkStems[] = {kWatermarkFeature};

// Frees what xmlDocDumpFormatMemoryEnc allocates.
struct XmlBufferDeleter {
  void operator()(xmlChar* buffer) const noexcept { xmlFree(buffer); }
};

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string Number(int value) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

// Writes keywords into one ticket document: the prefixes it binds, and
// element builders that use them.
class CTicketWriter {
 public:
  CTicketWriter(xmlDoc* document, const std::string& where);

  bool HasFeature(LPCWSTR keyword) const;
  // A feature or a parameter of that keyword.
  bool HasKeyword(LPCWSTR keyword) const;
  void RemoveFamily(std::span<const LPCWSTR> stems);

  // Feature keyword, selecting option: <Feature><Option name="option"/></Feature>.
  xmlNode* AddOptionFeature(xmlNode* parent, LPCWSTR keyword, const std::string& option);
  // Feature keyword whose "Ref" scored property refers to a parameter of the
  // keyword's name, initialised to value of the XML Schema type.
  void AddRefFeature(xmlNode* parent, LPCWSTR keyword, const char* type, const std::string& value);
  // A scored property that refers to the parameter of its own name.
  void AddReferredProperty(xmlNode* option, LPCWSTR property, const char* type, const std::string& value);
  // A scored property holding its value directly.
  void AddValueProperty(xmlNode* option, LPCWSTR property, const char* type, const std::string& value);
  // <ParameterInit name="parameter"> with the value, at the root.
  void AddParameter(LPCWSTR parameter, const char* type, const std::string& value);
  xmlNode* AddElement(xmlNode* parent, const char* localName, const std::string& keyword = "");
  xmlNode* Root() const { return root_; }

 private:
  xmlNs* BindNamespace(LPCWSTR uri, const char* preferredPrefix);
  std::string Qualified(const std::string& keyword) const { return devmodePrefix_ + ":" + keyword; }
  std::string Qualified(LPCWSTR keyword) const { return Qualified(Utf8FromWide(keyword)); }
  void AddValue(xmlNode* parent, const char* type, const std::string& value);
  // <ScoredProperty name="property"><ParameterRef name="parameter"/>, and
  // the <ParameterInit name="parameter"> with the value at the root.
  void AddReferredValue(xmlNode* option, LPCWSTR property, LPCWSTR parameter, const char* type,
                        const std::string& value);
  void ForEachKeywordElement(xmlNode* node, const std::function<bool(xmlNode*, std::string_view)>& visit) const;

  std::string where_;
  xmlDoc* document_;
  xmlNode* root_;
  xmlNs* framework_;
  std::string devmodePrefix_;
  xmlNs* schemaInstance_;
  std::string schemaPrefix_;
};

CTicketWriter::CTicketWriter(xmlDoc* document, const std::string& where)
    : where_(where), document_(document), root_(xmlDocGetRootElement(document)) {
  const std::string frameworkUri = Utf8FromWide(kFrameworkNamespaceUri);
  if (!IsXmlElement(root_, frameworkUri, "PrintTicket")) {
    ThrowInvalidInput(where + ": not a print ticket (the root element is not a Print Schema PrintTicket)");
  }
  // The filter finds its keywords through the prefixes the root declares,
  // so every namespace the new keywords use is bound there.
  framework_ = BindNamespace(kFrameworkNamespaceUri, "psf");
  devmodePrefix_ = reinterpret_cast<const char*>(BindNamespace(kPrivateDevmodeNamespaceUri, "qxdm")->prefix);
  BindNamespace(kPrivateKeywordsNamespaceUri, "qx");
  schemaInstance_ = BindNamespace(kSchemaInstanceNamespaceUri, "xsi");
  schemaPrefix_ = reinterpret_cast<const char*>(BindNamespace(kSchemaNamespaceUri, "xsd")->prefix);
}

// The root's first declaration of uri, as the filter looks it up, or a new
// one under preferredPrefix (numbered when that prefix is taken).
xmlNs* CTicketWriter::BindNamespace(LPCWSTR uri, const char* preferredPrefix) {
  const std::string href = Utf8FromWide(uri);
  for (xmlNs* ns = root_->nsDef; ns; ns = ns->next) {
    if (!ns->href || href != reinterpret_cast<const char*>(ns->href)) continue;
    if (!ns->prefix) ThrowInvalidInput(where_ + ": the print ticket binds " + href + " as its default namespace");
    return ns;
  }
  std::string prefix = preferredPrefix;
  for (int n = 1; xmlSearchNs(document_, root_, X(prefix.c_str())); ++n) prefix = preferredPrefix + Number(n);
  xmlNs* ns = xmlNewNs(root_, X(href.c_str()), X(prefix.c_str()));
  if (!ns) throw std::bad_alloc();
  return ns;
}

// Calls visit with every framework Feature and ParameterInit element whose
// name is a devmode keyword, and the keyword; visit returns true to skip
// what is below the element.
void CTicketWriter::ForEachKeywordElement(xmlNode* node,
                                          const std::function<bool(xmlNode*, std::string_view)>& visit) const {
  const std::string frameworkUri = Utf8FromWide(kFrameworkNamespaceUri);
  const std::string qualifier = devmodePrefix_ + ":";
  for (xmlNode* child = node->children; child;) {
    xmlNode* next = child->next;  // visit may take child out of the tree
    bool skip = false;
    if (IsXmlElement(child, frameworkUri, "Feature") || IsXmlElement(child, frameworkUri, "ParameterInit")) {
      const std::optional<std::string> name = XmlAttribute(child, "name");
      if (name && name->rfind(qualifier, 0) == 0) skip = visit(child, std::string_view(*name).substr(qualifier.size()));
    }
    if (!skip && child->type == XML_ELEMENT_NODE) ForEachKeywordElement(child, visit);
    child = next;
  }
}

bool CTicketWriter::HasFeature(LPCWSTR keyword) const {
  const std::string wanted = Utf8FromWide(keyword);
  bool found = false;
  ForEachKeywordElement(root_, [&](xmlNode* element, std::string_view name) {
    found = found || (name == wanted && std::strcmp(reinterpret_cast<const char*>(element->name), "Feature") == 0);
    return false;
  });
  return found;
}

bool CTicketWriter::HasKeyword(LPCWSTR keyword) const {
  const std::string wanted = Utf8FromWide(keyword);
  bool found = false;
  ForEachKeywordElement(root_, [&](xmlNode*, std::string_view name) {
    found = found || name == wanted;
    return false;
  });
  return found;
}

void CTicketWriter::RemoveFamily(std::span<const LPCWSTR> stems) {
  std::vector<std::string> prefixes;
  for (LPCWSTR stem : stems) prefixes.push_back(Utf8FromWide(stem));
  ForEachKeywordElement(root_, [&](xmlNode* element, std::string_view name) {
    for (const std::string& prefix : prefixes) {
      if (name.substr(0, prefix.size()) != prefix) continue;
      xmlUnlinkNode(element);
      xmlFreeNode(element);
      return true;
    }
    return false;
  });
}

xmlNode* CTicketWriter::AddElement(xmlNode* parent, const char* localName, const std::string& keyword) {
  xmlNode* element = xmlNewChild(parent, framework_, X(localName), nullptr);
  if (!element) throw std::bad_alloc();
  if (!keyword.empty() && !xmlNewProp(element, X("name"), X(Qualified(keyword).c_str()))) throw std::bad_alloc();
  return element;
}

// <Value xsi:type="xsd:type">value</Value>; the text is added as a text
// node, which the serialiser escapes.
void CTicketWriter::AddValue(xmlNode* parent, const char* type, const std::string& value) {
  xmlNode* element = AddElement(parent, "Value");
  const std::string qualifiedType = schemaPrefix_ + ":" + type;
  if (!xmlNewNsProp(element, schemaInstance_, X("type"), X(qualifiedType.c_str()))) throw std::bad_alloc();
  xmlNode* text = xmlNewDocTextLen(document_, X(value.c_str()), static_cast<int>(value.size()));
  if (!text || !xmlAddChild(element, text)) throw std::bad_alloc();
}

xmlNode* CTicketWriter::AddOptionFeature(xmlNode* parent, LPCWSTR keyword, const std::string& option) {
  xmlNode* feature = AddElement(parent, "Feature", Utf8FromWide(keyword));
  AddElement(feature, "Option", option);
  return feature;
}

void CTicketWriter::AddParameter(LPCWSTR parameter, const char* type, const std::string& value) {
  AddValue(AddElement(root_, "ParameterInit", Utf8FromWide(parameter)), type, value);
}

void CTicketWriter::AddReferredValue(xmlNode* option, LPCWSTR property, LPCWSTR parameter, const char* type,
                                     const std::string& value) {
  AddElement(AddElement(option, "ScoredProperty", Utf8FromWide(property)), "ParameterRef", Utf8FromWide(parameter));
  AddParameter(parameter, type, value);
}

void CTicketWriter::AddReferredProperty(xmlNode* option, LPCWSTR property, const char* type,
                                        const std::string& value) {
  AddReferredValue(option, property, property, type, value);
}

void CTicketWriter::AddValueProperty(xmlNode* option, LPCWSTR property, const char* type, const std::string& value) {
  AddValue(AddElement(option, "ScoredProperty", Utf8FromWide(property)), type, value);
}

void CTicketWriter::AddRefFeature(xmlNode* parent, LPCWSTR keyword, const char* type, const std::string& value) {
  xmlNode* option = AddElement(AddElement(parent, "Feature", Utf8FromWide(keyword)), "Option");
  AddReferredValue(option, kRefProperty, keyword, type, value);
}

// --- the families -----------------------------------------------------------

void WriteResolution(CTicketWriter& ticket, int dotsPerInch) {
  ticket.RemoveFamily(kResolutionStems);
  ticket.AddOptionFeature(ticket.Root(), kResolutionFeature, Number(dotsPerInch) + "dpi");
}

void WriteOrientation(CTicketWriter& ticket, const std::string& orientation) {
  ticket.RemoveFamily(kOrientationStems);
  ticket.AddOptionFeature(ticket.Root(), kOrientationFeature, orientation);
}

// One paper-size block: the size in hundredths of a millimetre and in dots
// of the resolution, with margins of a sixth of an inch (100 dots at 600
// dots per inch) all round.
void WritePaperBlock(CTicketWriter& ticket, LPCWSTR feature, const PaperSizeEntry& paper, int dotsPerInch) {
  const int widthDot = static_cast<int>(static_cast<long long>(paper.width) * dotsPerInch / 2540);
  const int heightDot = static_cast<int>(static_cast<long long>(paper.height) * dotsPerInch / 2540);
  const int margin = dotsPerInch / 6;
  const std::pair<const char*, int> values[] = {
      {"Width", paper.width},
      {"Height", paper.height},
      {"WidthDot", widthDot},
      {"HeightDot", heightDot},
      {"PrintableWidthDot", widthDot - 2 * margin},
      {"PrintableHeightDot", heightDot - 2 * margin},
      {"MarginDotX", margin},
      {"MarginDotY", margin},
  };
  xmlNode* option = ticket.AddElement(ticket.AddElement(ticket.Root(), "Feature", Utf8FromWide(feature)), "Option",
                                      paper.name);
  for (const auto& [suffix, value] : values) {
    // The block's keywords are the feature's name and the value's name.
    const std::u16string property = std::u16string(feature) + std::u16string(suffix, suffix + std::strlen(suffix));
    ticket.AddValueProperty(option, property.c_str(), "integer", Number(value));
  }
}

// Both blocks alike: the device prints on the paper the job is laid out on.
void WritePaper(CTicketWriter& ticket, const PaperSizeEntry& paper, int dotsPerInch) {
  ticket.RemoveFamily(kPaperStems);
  WritePaperBlock(ticket, kPaperSizeFeature, paper, dotsPerInch);
  WritePaperBlock(ticket, kOutputPaperSizeFeature, paper, dotsPerInch);
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

void WriteWatermark(CTicketWriter& ticket, const WatermarkOptions& options) {
  ticket.RemoveFamily(kWatermarkStems);
  xmlNode* watermark = ticket.AddOptionFeature(ticket.Root(), kWatermarkFeature, "ON");
  ticket.AddRefFeature(watermark, kWatermarkText, "string", *options.text);
  const std::array<int, 2> position = options.position.value_or(std::array<int, 2>{0, 0});
  ticket.AddRefFeature(watermark, kWatermarkPositionX, "integer", Number(position[0]));
  ticket.AddRefFeature(watermark, kWatermarkPositionY, "integer", Number(position[1]));
  ticket.AddRefFeature(watermark, kWatermarkAngle, "integer", Number(options.angle.value_or(kDefaultAngle)));
  ticket.AddRefFeature(watermark, kWatermarkFontSize, "integer", Number(options.fontSize.value_or(kDefaultFontSize)));

  xmlNode* fontName = ticket.AddElement(ticket.AddElement(watermark, "Feature", Utf8FromWide(kWatermarkFontName)),
                                        "Option");
  ticket.AddValueProperty(fontName, kWatermarkFontNameText, "string", options.fontName.value_or(kDefaultFontName));
  ticket.AddOptionFeature(watermark, kWatermarkFontStyle, options.fontStyle.value_or("Regular"));

  // A colour and a density stand in for each other: the filter reads the
  // density only when the ticket has no colour.
  if (options.density) {
    xmlNode* density = ticket.AddOptionFeature(watermark, kWatermarkDensity, Utf8FromWide(kCustomOption));
    ticket.AddValueProperty(density->children, kWatermarkDensityPercentCustom, "integer", Number(*options.density));
  } else {
    const std::array<int, 3> rgb = options.color.value_or(kDefaultColor);
    xmlNode* color = ticket.AddOptionFeature(watermark, kWatermarkColor, Utf8FromWide(kCustomOption));
    const LPCWSTR components[] = {kWatermarkColorRCustom, kWatermarkColorGCustom, kWatermarkColorBCustom};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      ticket.AddReferredProperty(color->children, components[i], "integer", Number(rgb[i]));
    }
  }

  const int transparency = options.transparency.value_or(kDefaultTransparency);
  ticket.AddOptionFeature(watermark, kWatermarkTransparent, OnOff(transparency > 0));
  if (transparency > 0) ticket.AddRefFeature(watermark, kWatermarkTransparentPercent, "integer", Number(transparency));

  const std::string frame = options.frame.value_or("OFF");
  xmlNode* box = ticket.AddOptionFeature(watermark, kWatermarkFrame, OnOff(frame != "OFF"));
  if (frame != "OFF") ticket.AddOptionFeature(box, kWatermarkFrameType, frame);

  ticket.AddOptionFeature(watermark, kWatermarkFirstPageOnly, OnOff(options.firstPageOnly));
  ticket.AddOptionFeature(watermark, kWatermarkRepeat, OnOff(options.repeat));
}

void WriteRemoval(CTicketWriter& ticket) {
  ticket.RemoveFamily(kWatermarkStems);
  ticket.AddOptionFeature(ticket.Root(), kWatermarkFeature, Utf8FromWide(kRemoveOption));
}

std::shared_ptr<const std::vector<BYTE>> Serialise(xmlDoc* document) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(document, &text, &size, "UTF-8", 1);
  const std::unique_ptr<xmlChar, XmlBufferDeleter> owned(text);
  if (!text || size < 0) throw std::bad_alloc();
  return std::make_shared<const std::vector<BYTE>>(text, text + size);
}

}  // namespace

PageFrame FrameOfExtent(const PageExtent& extent) {
  PageFrame frame;
  frame.orientation = extent.width > extent.height ? "Landscape" : "Portrait";
  // Paper is described upright; the orientation turns it.
  const double shortSide = std::min(extent.width, extent.height);
  const double longSide = std::max(extent.width, extent.height);
  const auto hundredthsOfMillimetre = [](double units) {
    return static_cast<int>(std::lround(std::min(units, 1e7) * 2540.0 / 96.0));
  };
  const int width = hundredthsOfMillimetre(shortSide);
  const int height = hundredthsOfMillimetre(longSide);
  for (const char* name : {"A3", "A4", "A5", "Letter", "Legal"}) {
    const PaperSizeEntry& paper = *FindPaperSize(name);
    if (std::abs(paper.width - width) <= 10 && std::abs(paper.height - height) <= 10) {
      frame.paper = paper;
      return frame;
    }
  }
  frame.paper = {"Custom", width, height};
  return frame;
}

CarriedSettings SettingsCarriedBy(const std::vector<BYTE>& ticketBytes, const std::string& where) {
  const XmlDocPtr document = ParseXmlPart(ticketBytes, where);
  const CTicketWriter ticket(document.get(), where);
  return {ticket.HasFeature(kPaperSizeFeature) && ticket.HasFeature(kOutputPaperSizeFeature),
          ticket.HasFeature(kOrientationFeature), ticket.HasKeyword(kWatermarkText),
          ticket.HasFeature(kWatermarkFeature)};
}

int JobResolution(const WatermarkOptions& options) { return options.resolution.value_or(kDefaultResolution); }

std::shared_ptr<const std::vector<BYTE>> BuildPageTicket(const std::vector<BYTE>& base, const std::string& where,
                                                         const PageTicketAdditions& additions, int dotsPerInch) {
  const XmlDocPtr document = ParseXmlPart(base, where);
  CTicketWriter ticket(document.get(), where);
  if (additions.paper) WritePaper(ticket, *additions.paper, dotsPerInch);
  if (additions.orientation) WriteOrientation(ticket, additions.orientation);
  if (additions.text) ticket.AddParameter(kWatermarkText, "string", *additions.text);
  return Serialise(document.get());
}

std::shared_ptr<const std::vector<BYTE>> BuildJobTicket(const std::vector<BYTE>& base, const std::string& where,
                                                        const WatermarkOptions& options, const PageFrame& frame) {
  const XmlDocPtr document = ParseXmlPart(base, where);
  CTicketWriter ticket(document.get(), where);
  if (options.remove) {
    WriteRemoval(ticket);
    if (!options.paper && !options.orientation && !options.resolution) return Serialise(document.get());
  }
  // Paper dots are in dots of the job's resolution, so a new paper comes
  // with the resolution it was computed for.
  const int dotsPerInch = JobResolution(options);
  const bool newPaper =
      options.paper || !ticket.HasFeature(kPaperSizeFeature) || !ticket.HasFeature(kOutputPaperSizeFeature);
  if (options.resolution || newPaper || !ticket.HasFeature(kResolutionFeature)) WriteResolution(ticket, dotsPerInch);
  if (options.orientation || !ticket.HasFeature(kOrientationFeature)) {
    WriteOrientation(ticket, options.orientation.value_or(frame.orientation));
  }
  if (newPaper) WritePaper(ticket, options.paper ? *FindPaperSize(*options.paper) : frame.paper, dotsPerInch);
  if (options.watermarkGiven) WriteWatermark(ticket, options);
  return Serialise(document.get());
}
