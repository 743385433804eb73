#include "driver/xps/filter/markup/attribute_escape.h"

#include <cstdint>
#include <type_traits>

namespace {

// The text that stands for character in a double-quoted attribute, or empty
// when it stands for itself. allFiveEntities adds ">" and "'", which the
// UnicodeString rule escapes as well. ASCII, to be widened as needed.
std::string_view Replacement(char32_t character, bool allFiveEntities) {
  switch (character) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'"': return "&quot;";
    case U'\t': return "&#9;";
    case U'\n': return "&#10;";
    case U'\r': return "&#13;";
    case U'>': return allFiveEntities ? "&gt;" : "";
    case U'\'': return allFiveEntities ? "&apos;" : "";
    default: return "";
  }
}

// The characters Replacement replaces, as bits of their codes: all lie
// below 64, so one test tells a plain character from one to replace.
constexpr std::uint64_t Bit(char character) { return std::uint64_t{1} << static_cast<unsigned>(character); }
constexpr std::uint64_t kReplacedCharacters = Bit('&') | Bit('<') | Bit('"') | Bit('\t') | Bit('\n') | Bit('\r');
constexpr std::uint64_t kReplacedOfAllFive = kReplacedCharacters | Bit('>') | Bit('\'');

// Copies runs of plain characters in one piece: values such as path data
// can be long, and few of their characters need a reference.
template <typename Char>
void AppendEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> value, bool allFiveEntities) {
  const std::uint64_t replaced = allFiveEntities ? kReplacedOfAllFive : kReplacedCharacters;
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Units from 64 up stand for themselves (in UTF-8 that includes every
    // byte of a longer sequence).
    const auto unit = static_cast<std::make_unsigned_t<Char>>(value[at]);
    if (unit >= 64 || ((replaced >> unit) & 1) == 0) continue;
    const std::string_view replacement = Replacement(unit, allFiveEntities);
    out.append(value.substr(runStart, at - runStart));
    out.append(replacement.begin(), replacement.end());
    runStart = at + 1;
  }
  out.append(value.substr(runStart));
}

}  // namespace

void AppendAttributeValue(std::u16string& out, std::u16string_view value) { AppendEscaped(out, value, false); }

void EscapeXml(std::u16string& out, std::u16string_view value) { AppendEscaped(out, value, true); }

void AppendAttributeValue(std::string& out, std::string_view value) { AppendEscaped(out, value, false); }

void EscapeXml(std::string& out, std::string_view value) { AppendEscaped(out, value, true); }
