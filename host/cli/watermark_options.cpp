/*
 * Parses and checks the command's watermark, paper and resolution options through one table that
 * pairs each option's spelling with a setter. FindWatermarkOption hands out a pointer into that
 * table, and SetWatermarkOption finds the setter by that pointer's address, so only a name
 * obtained from FindWatermarkOption can be set. Each setter validates its value and either writes
 * a field or returns a one-line error; once all options are set, CheckWatermarkOptions judges them
 * together. Name options store a canonical spelling, numeric options a value within fixed bounds.
 */
#include "host/cli/watermark_options.h"

#include <libxml/xmlstring.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "host/cli/text_fields.h"
#include "host/package/ascii.h"

namespace {

using Setter = std::string (*)(WatermarkOptions&, const std::string&);

// One row of the option table: the spelling handed out to callers, and the function that checks
// and records its value.
struct OptionEntry {
  WatermarkOptionName name;
  Setter set;
};

// A whole decimal number filling text, within [low, high]; nothing else.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts a leading minus but no plus sign or whitespace, and stop != end refuses
  // trailing text, so "12a" and "" both give nullopt, as does a value beyond int range.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

std::string NumberError(const char* option, int low, int high, const std::string& value) {
  return std::string("option ") + option + " needs a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not \"" + value + "\"";
}

// The entry of names that value spells (without regard to ASCII case), as
// its canonical spelling; null when none does.
template <std::size_t N>
const char* MatchName(const std::string& value, const std::array<std::pair<const char*, const char*>, N>& names) {
  for (const auto& [spelling, canonical] : names) {
    // With kFrames, "Circle" and "CIRCLE" both give "Circle", and "none" gives "OFF".
    if (EqualsIgnoringAsciiCase(value, spelling)) return canonical;
  }
  return nullptr;
}

// Text that goes into the ticket as character data must be UTF-8 and hold
// only characters XML 1.0 allows; the serialiser escapes the rest.
bool IsXmlText(const std::string& text) {
  const auto* bytes = reinterpret_cast<const xmlChar*>(text.c_str());
  // xmlCheckUTF8 stops at the first NUL byte, but the loop below walks the whole string, so an
  // embedded NUL is still refused as a control character.
  if (xmlCheckUTF8(bytes) == 0) return false;
  for (const unsigned char c : text) {
    // Only bytes below 0x20 are tested; every byte of a multi-byte UTF-8 character is 0x80 or
    // above and passes.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

std::string SetText(std::optional<std::string>& field, const char* option, const std::string& value) {
  std::string error = CheckOptionText(option, value);
  // The field keeps its earlier value when the text is refused.
  if (error.empty()) field = value;
  return error;
}

}  // namespace

std::string CheckOptionText(const char* option, const std::string& value) {
  if (!IsXmlText(value)) return std::string("option ") + option + " needs UTF-8 text without control characters";
  return "";
}

namespace {

// Characters (Unicode code points) in valid UTF-8: the bytes that do not
// continue a sequence.
std::size_t CountCharacters(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx; "héllo" is six bytes, one of them a continuation,
  // so it counts five.
  for (const unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The filter draws the text as one glyph run, whose glyph and cluster
// indices are 16-bit: a run of more than 65,535 glyphs cannot be shaped.
// The shaper lets one character become at most 64 glyphs, so 1,000
// characters always fit; a longer text would fail the job at its first
// page instead.
constexpr std::size_t kMaxTextCharacters = 1000;

}  // namespace

std::string CheckWatermarkText(const std::string& text) {
  // The count below assumes valid UTF-8, so the text check must come first.
  std::string error = CheckOptionText("--text", text);
  if (!error.empty()) return error;
  const std::size_t characters = CountCharacters(text);
  if (characters <= kMaxTextCharacters) return "";
  return "option --text takes at most " + std::to_string(kMaxTextCharacters) + " characters, not " +
         std::to_string(characters);
}

namespace {

std::string SetWatermarkText(WatermarkOptions& options, const std::string& value) {
  std::string error = CheckWatermarkText(value);
  // The template is parsed only to check its fields; its result is dropped, and only an error it
  // leaves in error keeps the text from being recorded.
  if (error.empty()) CTextTemplate::Parse(value, error);
  if (error.empty()) options.text = value;
  return error;
}

std::string SetRangedNumber(std::optional<int>& field, const char* option, int low, int high,
                            const std::string& value) {
  // The field is assigned even when parsing fails, so a refused value also clears one given
  // earlier.
  field = ParseNumber(value, low, high);
  return field ? "" : NumberError(option, low, high, value);
}

constexpr std::array<std::pair<const char*, const char*>, 4> kStyles = {
    {{"regular", "Regular"}, {"italic", "Italic"}, {"bold", "Bold"}, {"bolditalic", "BoldItalic"}}};
constexpr std::array<std::pair<const char*, const char*>, 3> kFrames = {
    {{"none", "OFF"}, {"circle", "Circle"}, {"square", "Square"}}};
constexpr std::array<std::pair<const char*, const char*>, 2> kOrientations = {
    {{"portrait", "Portrait"}, {"landscape", "Landscape"}}};

// Sizes in hundredths of a millimetre, as the paper keywords take them.
constexpr PaperSizeEntry kPapers[] = {
    {"A3", 29700, 42000}, {"A4", 21000, 29700}, {"A5", 14800, 21000},
    {"Letter", 21590, 27940}, {"Legal", 21590, 35560},
};

std::string SetColor(WatermarkOptions& options, const std::string& value) {
  std::string_view hex = value;
  // For example "#FF8000" and "ff8000" both give {255, 128, 0}.
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  std::array<int, 3> rgb{};
  bool valid = hex.size() == 6;
  for (std::size_t i = 0; valid && i < rgb.size(); ++i) {
    const char* first = hex.data() + 2 * i;
    // Each pair of digits is parsed in base 16 on its own; the size check above keeps all three
    // windows inside the string.
    const auto [stop, error] = std::from_chars(first, first + 2, rgb[i], 16);
    valid = error == std::errc() && stop == first + 2;
  }
  if (!valid) return "option --color needs six hexadecimal digits RRGGBB, not \"" + value + "\"";
  options.color = rgb;
  return "";
}

std::string SetPosition(WatermarkOptions& options, const std::string& value) {
  const std::size_t comma = value.find(',');
  const std::string_view text = value;
  // Without a comma both parts stay unset; "10,-20" gives x 10 and y -20, while "1,2,3" fails
  // because "2,3" does not fill its text.
  const std::optional<int> x = comma == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, comma), -100, 100);
  const std::optional<int> y = x ? ParseNumber(text.substr(comma + 1), -100, 100) : std::nullopt;
  if (!y) return "option --position needs X,Y, two whole numbers from -100 to 100, not \"" + value + "\"";
  options.position = std::array<int, 2>{*x, *y};
  return "";
}

template <std::size_t N>
std::string SetName(std::optional<std::string>& field, const char* option, const char* choices,
                    const std::array<std::pair<const char*, const char*>, N>& names, const std::string& value) {
  const char* canonical = MatchName(value, names);
  if (!canonical) return std::string("option ") + option + " needs one of " + choices + ", not \"" + value + "\"";
  field = canonical;
  return "";
}

// FindWatermarkOption returns the first row whose spelling matches, and the flag rows ignore their
// value and always set their field to true.
constexpr OptionEntry kOptions[] = {
    {{"--text", true}, SetWatermarkText},
    {{"--font", true}, [](WatermarkOptions& o, const std::string& v) { return SetText(o.fontName, "--font", v); }},
    {{"--size", true},
     [](WatermarkOptions& o, const std::string& v) { return SetRangedNumber(o.fontSize, "--size", 1, 1000, v); }},
    {{"--style", true},
     [](WatermarkOptions& o, const std::string& v) {
       return SetName(o.fontStyle, "--style", "regular, bold, italic, bolditalic", kStyles, v);
     }},
    {{"--color", true}, SetColor},
    {{"--density", true},
     [](WatermarkOptions& o, const std::string& v) { return SetRangedNumber(o.density, "--density", 0, 100, v); }},
    {{"--transparency", true},
     [](WatermarkOptions& o, const std::string& v) {
       return SetRangedNumber(o.transparency, "--transparency", 0, 100, v);
     }},
    {{"--angle", true},
     [](WatermarkOptions& o, const std::string& v) { return SetRangedNumber(o.angle, "--angle", -360, 360, v); }},
    {{"--position", true}, SetPosition},
    {{"--frame", true},
     [](WatermarkOptions& o, const std::string& v) {
       return SetName(o.frame, "--frame", "none, circle, square", kFrames, v);
     }},
    {{"--repeat", false},
     [](WatermarkOptions& o, const std::string&) {
       o.repeat = true;
       return std::string();
     }},
    {{"--first-page-only", false},
     [](WatermarkOptions& o, const std::string&) {
       o.firstPageOnly = true;
       return std::string();
     }},
    {{"--remove", false},
     [](WatermarkOptions& o, const std::string&) {
       o.remove = true;
       return std::string();
     }},
    {{"--paper", true},
     [](WatermarkOptions& o, const std::string& v) {
       // auto: the paper of each page, unless a ticket says otherwise.
       if (EqualsIgnoringAsciiCase(v, "auto")) {
         // Resetting lets a later auto undo an earlier paper name.
         o.paper.reset();
         return std::string();
       }
       const PaperSizeEntry* paper = FindPaperSize(v);
       if (!paper) return "option --paper needs one of auto, a3, a4, a5, letter, legal, not \"" + v + "\"";
       // Stores the table's spelling, so "a4" is recorded as "A4".
       o.paper = paper->name;
       return std::string();
     }},
    {{"--orientation", true},
     [](WatermarkOptions& o, const std::string& v) {
       if (EqualsIgnoringAsciiCase(v, "auto")) {
         o.orientation.reset();
         return std::string();
       }
       return SetName(o.orientation, "--orientation", "auto, portrait, landscape", kOrientations, v);
     }},
    {{"--resolution", true},
     [](WatermarkOptions& o, const std::string& v) {
       // Compared as strings, so "0600" or " 600" is refused.
       if (v != "600" && v != "1200") return "option --resolution needs 600 or 1200, not \"" + v + "\"";
       o.resolution = v == "600" ? 600 : 1200;
       return std::string();
     }},
};

// The options that describe the watermark itself (the rest describe the
// page, or ask for no watermark).
bool IsWatermarkOption(const WatermarkOptionName& option) {
  // These four mark no watermark, so --paper or --remove alone does not require --text.
  for (const char* page : {"--remove", "--paper", "--orientation", "--resolution"}) {
    if (std::strcmp(option.name, page) == 0) return false;
  }
  return true;
}

}  // namespace

const WatermarkOptionName* FindWatermarkOption(const std::string& name) {
  for (const OptionEntry& entry : kOptions) {
    if (name == entry.name.name) return &entry.name;
  }
  return nullptr;
}

std::string SetWatermarkOption(WatermarkOptions& options, const WatermarkOptionName& option,
                               const std::string& value) {
  for (const OptionEntry& entry : kOptions) {
    // Matched by address, not by spelling: a WatermarkOptionName built elsewhere with the same
    // name reaches the unknown-option error.
    if (&entry.name != &option) continue;
    std::string error = entry.set(options, value);
    // Only an accepted value counts as giving the watermark.
    if (error.empty() && IsWatermarkOption(option)) options.watermarkGiven = true;
    return error;
  }
  return std::string("unknown option ") + option.name;
}

std::string CheckWatermarkOptions(const WatermarkOptions& options) {
  // The checks run in this order and return at the first, so options breaking several rules report
  // only the first of them.
  if (options.color && options.density) return "options --color and --density exclude each other";
  if (options.remove && options.watermarkGiven) return "option --remove takes no watermark options";
  // Every other setting has a default; a text has none worth printing.
  if (options.watermarkGiven && !options.text) return "the watermark options need --text";
  return "";
}

const PaperSizeEntry* FindPaperSize(const std::string& name) {
  for (const PaperSizeEntry& paper : kPapers) {
    // Case is ignored; the entry returned carries the canonical name and the size.
    if (EqualsIgnoringAsciiCase(name, paper.name)) return &paper;
  }
  return nullptr;
}
