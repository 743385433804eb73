/*
 * Builds a fixed page as one deterministic string: a header holding a frame, a shaded box and an
 * image path, then forty Glyphs lines whose text cycles through kLines and whose Indices come from
 * IndicesFor, so every call returns the same bytes.
 */
#include "tests/driver/xps/filter/markup/reserializer/realistic_page.h"

#include <string_view>

namespace {

// Line texts cycle through these; some hold characters the UnicodeString
// rule escapes, and some are not ASCII.
constexpr std::string_view kLines[] = {
    "Quarterly report",
    "Revenue & margin",
    "North: \xE2\x80\x9C" "above plan\xE2\x80\x9D",
    "South: <pending>",
    "Caf\xC3\xA9 sales rose",
    "Costs fell again",
    "It's the third year",
    "Outlook \xE2\x80\x94 stable",
};

// Indices with an advance per character: "glyph,advance;..." in the form
// producers write them.
std::string IndicesFor(std::string_view text) {
  std::string indices;
  unsigned glyph = 3;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes of a UTF-8 sequence do not start a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (!indices.empty()) indices += ';';
    // A recurrence seeded at 3 gives each character its glyph. For "Q" (81) the glyph is
    // (3*7+81)%90+3 = 15 and the advance is 38+15%29 = 53, so the entry is "15,53". Glyphs stay
    // within 3 to 92.
    glyph = (glyph * 7 + static_cast<unsigned char>(text[i])) % 90 + 3;
    indices += std::to_string(glyph) + ',' + std::to_string(38 + glyph % 29);
  }
  return indices;
}

}  // namespace

std::string RealisticFixedPage() {
  std::string page =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" "
      "Width=\"816\" Height=\"1056\" xml:lang=\"en-US\">\n"
      "  <Path Data=\"M 48,48 L 768,48 768,1008 48,1008 Z\" Stroke=\"#FF000000\" StrokeThickness=\"0.75\"/>\n"
      "  <Path Data=\"M 60,200 L 756,200 756,236 60,236 Z\" Fill=\"#FFE8E8F0\"/>\n"
      "  <Path Data=\"M 600,60 L 720,60 720,180 600,180 Z\">\n"
      "    <Path.Fill>\n"
      "      <ImageBrush ImageSource=\"/Resources/Images/logo.png\" Viewbox=\"0,0,64,64\" "
      "ViewboxUnits=\"Absolute\" Viewport=\"600,60,120,120\" ViewportUnits=\"Absolute\" TileMode=\"None\"/>\n"
      "    </Path.Fill>\n"
      "  </Path>\n";
  for (int line = 0; line < 40; ++line) {
    // line % 8 cycles the eight texts, so each appears five times.
    const std::string_view text = kLines[line % (sizeof kLines / sizeof kLines[0])];
    std::string escaped;
    // Only &, <, > and the apostrophe become entities; every other byte, multi-byte sequences
    // included, is copied unchanged.
    for (const char c : text) {
      switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
      }
    }
    page += "  <Glyphs OriginX=\"72\" OriginY=\"" + std::to_string(96 + line * 22) +
            ".5\" FontRenderingEmSize=\"12\" "
            "FontUri=\"/Resources/Fonts/3A5C1E2F-7B4D-4C8A.odttf\" Fill=\"#FF1A1A1A\" "
            "UnicodeString=\"" +
            escaped + "\" Indices=\"" + IndicesFor(text) + "\"/>\n";
  }
  page += "</FixedPage>\n";
  return page;
}
