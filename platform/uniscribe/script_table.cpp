/*
 * Builds the script table once, on first use, by walking the code space and giving each newly seen
 * script the next number after entry 0. fComplex is the only property an entry sets, taken from a
 * fixed list of simple scripts. ScriptNumber looks scripts up in the map built alongside the
 * entries, and ScriptGetProperties hands out pointers into those same entries.
 */
#include "platform/uniscribe/script_table.h"

#include <map>
#include <new>

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// Scripts that are written one character to one glyph, left to right,
// without contextual forms; every other script is complex.
bool IsSimple(hb_script_t script) {
  switch (script) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_YI:
    case HB_SCRIPT_ETHIOPIC:
    case HB_SCRIPT_CHEROKEE:
    case HB_SCRIPT_CANADIAN_SYLLABICS:
    case HB_SCRIPT_OGHAM:
    case HB_SCRIPT_RUNIC:
    case HB_SCRIPT_BRAILLE:
      return true;
    default:
      return false;
  }
}

// Properties other than fComplex stay zero.
ScriptEntry EntryFor(hb_script_t script) {
  ScriptEntry entry{script, {}};
  entry.properties.fComplex = IsSimple(script) ? 0 : 1;
  return entry;
}

struct CTable {
  std::vector<ScriptEntry> entries;
  std::map<hb_script_t, WORD> numbers;

  CTable() {
    // Entry 0 stands for SCRIPT_UNDEFINED and is never put in the map, so its script cannot be
    // looked up.
    entries.push_back(ScriptEntry{HB_SCRIPT_INVALID, {}});
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
      // Surrogate code points are not characters and are skipped.
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const hb_script_t script = hb_unicode_script(unicode, cp);
      // emplace succeeds only for a script not seen before, so the number it stores is the index
      // the entry is about to get: if code point 0 is Common, Common is number 1.
      if (numbers.emplace(script, static_cast<WORD>(entries.size())).second) entries.push_back(EntryFor(script));
    }
  }
};

const CTable& Table() {
  // A function-local static is built once, even across threads, and the first call pays for
  // walking all 1.1 million code points.
  static const CTable table;
  return table;
}

}  // namespace

const std::vector<ScriptEntry>& ScriptTable() { return Table().entries; }

WORD ScriptNumber(hb_script_t script) {
  const auto& numbers = Table().numbers;
  const auto found = numbers.find(script);
  // A script the table does not hold maps to SCRIPT_UNDEFINED.
  return found == numbers.end() ? SCRIPT_UNDEFINED : found->second;
}

bool IsSharedScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** ppSp, int* piNumScripts) {
  try {
    // Pointers into the table, which lives as long as the process.
    static const std::vector<const SCRIPT_PROPERTIES*> pointers = [] {
      std::vector<const SCRIPT_PROPERTIES*> result;
      for (const ScriptEntry& entry : ScriptTable()) result.push_back(&entry.properties);
      return result;
    }();
    // Either output may be null and is then left unset.
    if (ppSp) *ppSp = const_cast<const SCRIPT_PROPERTIES**>(pointers.data());
    if (piNumScripts) *piNumScripts = static_cast<int>(pointers.size());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
