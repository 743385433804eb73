#include "driver/xps/filter/markup/attribute_escape.h"

namespace {

// The text that stands for character in a double-quoted attribute, or null
// when it stands for itself. allFiveEntities adds ">" and "'", which the
// UnicodeString rule escapes as well.
const char16_t* Replacement(char16_t character, bool allFiveEntities) {
  switch (character) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'"': return u"&quot;";
    case u'\t': return u"&#9;";
    case u'\n': return u"&#10;";
    case u'\r': return u"&#13;";
    case u'>': return allFiveEntities ? u"&gt;" : nullptr;
    case u'\'': return allFiveEntities ? u"&apos;" : nullptr;
    default: return nullptr;
  }
}

// Copies runs of plain characters in one piece: values such as path data
// can be long, and few of their characters need a reference.
void AppendEscaped(std::u16string& out, std::u16string_view value, bool allFiveEntities) {
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char16_t* replacement = Replacement(value[at], allFiveEntities);
    if (!replacement) continue;
    out.append(value.substr(runStart, at - runStart));
    out.append(replacement);
    runStart = at + 1;
  }
  out.append(value.substr(runStart));
}

}  // namespace

void AppendAttributeValue(std::u16string& out, std::u16string_view value) { AppendEscaped(out, value, false); }

void EscapeXml(std::u16string& out, std::u16string_view value) { AppendEscaped(out, value, true); }
