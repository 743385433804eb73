/*
 * Reports, page by page, the watermark the filter added to a package a job wrote, as JSON and as
 * text. DescribeMarks walks the output's documents and pages in order and uses
 * WatermarkDictionaryOf to find a trailing watermark canvas whose dictionary part is absent from
 * the input package. DescribeMark then reads that dictionary's visual brush for the text, size,
 * colour, opacity, angle, frame and placement, and DescribeFont loads the font part with FreeType.
 * MarksAsText formats that JSON and relies on the keys DescribeMarks writes. The node helpers
 * accept null, so chained lookups on missing elements end in null or empty values instead of
 * failing.
 */
#include "host/cli/dry_run.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "host/package/font_obfuscation.h"
#include "host/package/host_error.h"
#include "host/package/part_limits.h"
#include "host/package/part_name.h"
#include "host/package/xml_markup.h"
#include "host/package/xps_package.h"
#include "platform/kernel/owned_handle.h"

namespace {

using nlohmann::json;

// The key of the brush the filter keeps in its dictionary parts.
constexpr char kBrushKey[] = "QXdmWatermarkKey";
// The margin the layout leaves around the turned text box in each tile.
constexpr double kTileMargin = 16;

using FreeTypeLibraryPtr = OwnedHandle<FT_LibraryRec_, FT_Done_FreeType>;
using FreeTypeFacePtr = OwnedHandle<FT_FaceRec_, FT_Done_Face>;

// Compares the local name only; a null node or a node that is not an element never matches.
bool IsNamed(const xmlNode* node, const char* localName) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// The attribute of node, which may be missing.
std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
  return node ? XmlAttribute(node, name) : std::nullopt;
}

// Searches direct children only; a null node gives null, which lets lookups nest as
// FirstChild(FirstChild(...)).
const xmlNode* FirstChild(const xmlNode* node, const char* localName) {
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (IsNamed(child, localName)) return child;
  }
  return nullptr;
}

// Skips text and comment nodes, so trailing whitespace after the last element does not hide it;
// null when node is null or has no element child.
const xmlNode* LastElement(const xmlNode* node) {
  const xmlNode* last = nullptr;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) last = child;
  }
  return last;
}

// The first element localName at or below node, in document order.
const xmlNode* FindBelow(const xmlNode* node, const char* localName) {
  // Depth first, so a child's own descendants are searched before its later siblings and the first
  // match in document order wins; node itself is never checked.
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (IsNamed(child, localName)) return child;
    if (const xmlNode* found = FindBelow(child, localName)) return found;
  }
  return nullptr;
}

// Counts matches at every depth below node, node itself excluded.
int CountBelow(const xmlNode* node, const char* localName) {
  int count = 0;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    count += (IsNamed(child, localName) ? 1 : 0) + CountBelow(child, localName);
  }
  return count;
}

// Comma-separated numbers, as the markup writes boxes and transforms.
std::vector<double> Numbers(const std::optional<std::string>& text) {
  std::vector<double> numbers;
  if (!text) return numbers;
  const char* at = text->data();
  const char* end = at + text->size();
  // Separators are skipped before each number, and parsing stops at the first text from_chars
  // cannot read, keeping what came before; e.g. "0, 0,96.5 x" gives 0, 0 and 96.5.
  while (at < end) {
    while (at < end && (*at == ',' || *at == ' ')) ++at;
    double value = 0;
    const auto [stop, error] = std::from_chars(at, end, value);
    if (error != std::errc()) break;
    numbers.push_back(value);
    at = stop;
  }
  return numbers;
}

// Rounds to three decimals; adding 0.0 turns a negative zero into zero, so -0.0001 is written as 0
// rather than -0.
double Rounded(double value) { return std::round(value * 1000) / 1000 + 0.0; }

json Box(double x, double y, double width, double height) {
  return {{"x", Rounded(x)}, {"y", Rounded(y)}, {"width", Rounded(width)}, {"height", Rounded(height)}};
}

// The dictionary part a page's watermark canvas refers to: the canvas is
// the page's last element, holds a resource dictionary from a part of its
// own and paints with the watermark's brush. Empty when the page has none
// that this run added (the part is not in the input).
std::string WatermarkDictionaryOf(const xmlNode* page, const CXpsPackage& input, const std::string& pageName) {
  // The watermark canvas must be the page's last element; any other last element means no
  // watermark.
  const xmlNode* canvas = LastElement(page);
  if (!IsNamed(canvas, "Canvas")) return "";
  const xmlNode* dictionary = FirstChild(FirstChild(canvas, "Canvas.Resources"), "ResourceDictionary");
  const xmlNode* path = FirstChild(canvas, "Path");
  const std::optional<std::string> source = Attribute(dictionary, "Source");
  const std::optional<std::string> fill = Attribute(path, "Fill");
  // A Fill that does not name the filter's brush key marks a canvas the filter did not write.
  if (!source || !fill || fill->find(kBrushKey) == std::string::npos) return "";
  // The Source reference is resolved relative to the page part; one that cannot be resolved counts
  // as no watermark.
  const std::optional<std::string> name = ResolvePartReference(pageName, *source, nullptr);
  // A dictionary part already present in the input was not added by this run, so the page counts
  // as unmarked.
  if (!name || input.Find(*name)) return "";
  return *name;
}

// The face of a font part as its name table gives it, and whether it holds
// only the glyphs drawn. The filter keeps glyph numbers when it cuts a font
// down, so a cut-down font still counts every glyph but has outlines for
// few of them; a font embedded whole has outlines for nearly all.
json DescribeFont(const CXpsPackage& output, const std::string& partName) {
  // When the part is missing only "part" is set, and MarksAsText then prints "?" and "not found"
  // for it.
  json font = {{"part", partName}};
  const PackagePart* part = output.Find(partName);
  if (!part) return font;
  std::vector<BYTE> bytes = output.ReadContent(*part, kMaxPartSize, "a font");
  if (const std::optional<FontObfuscationKey> key = FontObfuscationKeyOf(partName);
      key && partName.ends_with(".odttf")) {
    ApplyFontObfuscation(*key, 0, bytes.data(), bytes.size());
  }
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw std::bad_alloc();
  // FreeType reads the face from bytes in place, so bytes is declared before both handles and
  // outlives them; the face is released before its library.
  const FreeTypeLibraryPtr library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Memory_Face(library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &rawFace) != 0) {
    ThrowInvalidInput(output.Name() + ": " + partName + ": not a font FreeType can read");
  }
  const FreeTypeFacePtr face(rawFace);
  font["family"] = face->family_name ? face->family_name : "";
  font["style"] = face->style_name ? face->style_name : "";
  FT_Long outlined = 0;
  // Glyphs are loaded unscaled and unhinted, and composites are not expanded, so a composite
  // counts through its subglyphs.
  const FT_Int32 asStored = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE;
  for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
    if (FT_Load_Glyph(face.get(), static_cast<FT_UInt>(glyph), asStored) != 0) continue;
    if (face->glyph->outline.n_points > 0 || face->glyph->num_subglyphs > 0) ++outlined;
  }
  // Subset when fewer than half the glyphs have outlines; e.g. 30 of 1000 gives 60 < 1000, a
  // subset, while 900 of 1000 is whole. Glyphs that fail to load count as having no outline.
  font["embedding"] = outlined * 2 < face->num_glyphs ? "subset" : "whole";
  return font;
}

// The mark the dictionary at dictionaryName draws.
json DescribeMark(const CXpsPackage& output, const std::string& dictionaryName) {
  const PackagePart* part = output.Find(dictionaryName);
  if (!part) ThrowInvalidInput(output.Name() + ": " + dictionaryName + " is missing");
  const XmlDocPtr document =
      ParseXmlPart(output.ReadContent(*part, kMaxMarkupPartSize, "a resource dictionary"), dictionaryName);
  // The dictionary's root holds the VisualBrush whose visual canvas draws every copy of the mark.
  const xmlNode* brush = FirstChild(xmlDocGetRootElement(document.get()), "VisualBrush");
  const xmlNode* visual = FirstChild(FirstChild(brush, "VisualBrush.Visual"), "Canvas");
  // The first Glyphs in document order supplies the text and style; any further copies are only
  // counted below.
  const xmlNode* glyphs = FindBelow(visual, "Glyphs");
  if (!glyphs) ThrowInvalidInput(output.Name() + ": " + dictionaryName + " holds no watermark text");
  json mark;
  std::string text = Attribute(glyphs, "UnicodeString").value_or("");
  if (text.rfind("{}", 0) == 0) text.erase(0, 2);  // the markup's escape of a leading brace
  mark["text"] = text;
  // The font reference is resolved relative to the dictionary part; an unresolvable one gives an
  // empty name, which DescribeFont reports with its part only.
  const std::string fontName =
      ResolvePartReference(dictionaryName, Attribute(glyphs, "FontUri").value_or(""), nullptr).value_or("");
  mark["font"] = DescribeFont(output, fontName);
  if (const std::optional<std::string> simulated = Attribute(glyphs, "StyleSimulations")) {
    mark["font"]["simulated"] = *simulated;
  }
  const std::vector<double> em = Numbers(Attribute(glyphs, "FontRenderingEmSize"));
  const double emSize = em.empty() ? 0 : em[0];
  // Converts at 96 units per inch against 72 points; e.g. an em size of 64 gives 48 pt.
  mark["size"] = {{"points", Rounded(emSize * 72 / 96)}, {"emSize", Rounded(emSize)}};
  mark["colour"] = Attribute(glyphs, "Fill").value_or("");
  const std::vector<double> opacity = Numbers(Attribute(visual, "Opacity"));
  // An absent or unreadable opacity counts as fully opaque.
  mark["opacity"] = Rounded(opacity.empty() ? 1 : opacity[0]);

  // The copy holding the text carries the turn: (cos a, -sin a, sin a, cos a).
  const std::vector<double> turn = Numbers(Attribute(glyphs->parent, "RenderTransform"));
  // With turn = (cos a, -sin a, sin a, cos a, x, y), atan2(-turn[1], turn[0]) gives a; e.g.
  // "0.707,-0.707,0.707,0.707,0,0" gives 45 degrees. Any other count of numbers gives 0.
  const double angle = turn.size() == 6 ? std::atan2(-turn[1], turn[0]) * 180 / std::numbers::pi : 0;
  mark["angle"] = Rounded(angle);
  const xmlNode* frame = nullptr;
  // The frame is the last Path among the text's siblings.
  for (const xmlNode* sibling = glyphs->parent->children; sibling; sibling = sibling->next) {
    if (IsNamed(sibling, "Path")) frame = sibling;
  }
  const std::string frameData = Attribute(frame, "Data").value_or("");
  // A frame whose path data holds an arc command is reported as a circle, any other path as a
  // square.
  mark["frame"] = !frame ? "none" : frameData.find('A') != std::string::npos ? "circle" : "square";

  const int copies = CountBelow(visual, "Glyphs");
  mark["repeated"] = copies > 1;
  mark["copies"] = copies;
  const std::vector<double> viewport = Numbers(Attribute(brush, "Viewport"));
  // Without four Viewport numbers neither centre nor bounds is written, and MarksAsText prints no
  // placement line.
  if (viewport.size() == 4) {
    if (copies > 1) {
      mark["bounds"] = Box(viewport[0], viewport[1], viewport[2], viewport[3]);  // the whole page
    } else {
      // The brush centres the tile on the mark; the tile is the turned text
      // box with a margin all round.
      mark["centre"] = {{"x", Rounded(viewport[0] + viewport[2] / 2)}, {"y", Rounded(viewport[1] + viewport[3] / 2)}};
      // E.g. a viewport of 100, 200, 300 x 150 gives centre 250, 275 and bounds 116, 216, 268 x
      // 118.
      mark["bounds"] = Box(viewport[0] + kTileMargin, viewport[1] + kTileMargin, viewport[2] - 2 * kTileMargin,
                           viewport[3] - 2 * kTileMargin);
    }
  }
  return mark;
}

}  // namespace

json DescribeMarks(const std::string& outputPath, const std::string& inputPath, const std::string& inputName) {
  // The input package is opened only to test whether a dictionary part was already there.
  const CXpsPackage input(inputPath, inputName);
  const CXpsPackage output(outputPath, "the dry run's package");
  json pages = json::array();
  unsigned documentNumber = 0;
  for (const PackagePart* document : output.ReadDocumentReferences(output.FixedRepresentation())) {
    ++documentNumber;
    unsigned pageInDocument = 0;
    for (const PackagePart* page : output.ReadPageReferences(*document)) {
      const XmlDocPtr markup = ParseXmlPart(output.ReadContent(*page, kMaxMarkupPartSize, "a page"), page->name);
      const xmlNode* root = xmlDocGetRootElement(markup.get());
      // "page" counts across all documents, while "pageInDocument" restarts at 1 for each
      // document.
      json entry = {{"page", pages.size() + 1}, {"document", documentNumber}, {"pageInDocument", ++pageInDocument},
                    {"part", page->name}};
      const std::vector<double> width = Numbers(Attribute(root, "Width"));
      const std::vector<double> height = Numbers(Attribute(root, "Height"));
      // Size is written only when both Width and Height read as numbers, using the first number of
      // each.
      if (!width.empty() && !height.empty()) entry["size"] = {{"width", width[0]}, {"height", height[0]}};
      const std::string dictionary = WatermarkDictionaryOf(root, input, page->name);
      // Pages without a watermark get a null mark, which MarksAsText prints as "no watermark".
      entry["mark"] = dictionary.empty() ? json(nullptr) : DescribeMark(output, dictionary);
      pages.push_back(std::move(entry));
    }
  }
  return {{"input", inputName}, {"pages", std::move(pages)}};
}

namespace {

// Fixed with two decimals, e.g. 12.5 becomes "12.50"; the string ends at result.ptr because
// to_chars writes no terminator.
std::string Decimal(const json& value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), value.get<double>(), std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

}  // namespace

std::string MarksAsText(const json& description) {
  std::string text;
  for (const json& page : description["pages"]) {
    text += "page " + std::to_string(page["page"].get<unsigned>()) + " (document " +
            std::to_string(page["document"].get<unsigned>()) + ", page " +
            std::to_string(page["pageInDocument"].get<unsigned>()) + ")";
    if (page.contains("size")) text += ", " + Decimal(page["size"]["width"]) + " x " + Decimal(page["size"]["height"]);
    const json& mark = page["mark"];
    if (mark.is_null()) {
      text += ": no watermark\n";
      continue;
    }
    const json& font = mark["font"];
    text += ":\n  text \"" + mark["text"].get<std::string>() + "\"\n";
    // value() supplies the fallbacks for a font part that was not found: family "?", an empty
    // style and "not found".
    text += "  font " + font.value("family", std::string("?")) + " " + font.value("style", std::string()) + " (" +
            font.value("embedding", std::string("not found")) + ", " + font["part"].get<std::string>() + ")";
    if (font.contains("simulated")) text += ", simulated " + font["simulated"].get<std::string>();
    text += "\n  size " + Decimal(mark["size"]["points"]) + " pt, colour " + mark["colour"].get<std::string>() +
            ", opacity " + Decimal(mark["opacity"]) + ", angle " + Decimal(mark["angle"]) + ", frame " +
            mark["frame"].get<std::string>() + "\n";
    // A single mark prints its centre and then its bounds on one line; a repeated mark prints its
    // copy count before the bounds instead.
    if (mark.contains("centre")) {
      text += "  centre " + Decimal(mark["centre"]["x"]) + ", " + Decimal(mark["centre"]["y"]) + "; ";
    } else if (mark.contains("bounds")) {
      text += "  " + std::to_string(mark["copies"].get<int>()) + " copies over ";
    }
    if (mark.contains("bounds")) {
      const json& bounds = mark["bounds"];
      text += "bounds " + Decimal(bounds["x"]) + ", " + Decimal(bounds["y"]) + ", " + Decimal(bounds["width"]) +
              " x " + Decimal(bounds["height"]) + "\n";
    }
  }
  return text;
}
