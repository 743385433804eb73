// ScriptItemize: the text split into items of one script and one
// bidirectional level.
//
// Stages: decode the UTF-16 text into code points; resolve each code
// point's embedding level (FriBidi) and then its script (HarfBuzz's
// character database), letting shared characters take the script around
// them; cut items where either changes.

#include <fribidi.h>

#include <new>
#include <string_view>
#include <vector>

#include "platform/gdi/wide_text.h"
#include "platform/uniscribe/script_table.h"
#include "platform/uniscribe/usp.h"

namespace {

// The deepest level the five bits of SCRIPT_STATE::uBidiLevel hold.
constexpr int kMaxLevel = 31;

struct CodePoints {
  std::vector<FriBidiChar> values;
  std::vector<int> firstUnit;  // the UTF-16 unit where each code point starts
};

CodePoints Decode(std::u16string_view text) {
  CodePoints points;
  for (std::size_t at = 0; at < text.size();) {
    points.firstUnit.push_back(static_cast<int>(at));
    points.values.push_back(NextCodePoint(text, at));
  }
  return points;
}

// Levels by the bidirectional algorithm; a paragraph level above 1 raises
// every level by the same even amount. Empty when a level would not fit.
std::vector<int> ResolveLevels(const std::vector<FriBidiChar>& points, int paragraphLevel) {
  const auto count = static_cast<FriBidiStrIndex>(points.size());
  std::vector<FriBidiCharType> types(points.size());
  std::vector<FriBidiBracketType> brackets(points.size());
  std::vector<FriBidiLevel> levels(points.size());
  fribidi_get_bidi_types(points.data(), count, types.data());
  fribidi_get_bracket_types(points.data(), count, types.data(), brackets.data());
  FriBidiParType direction = (paragraphLevel & 1) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) == 0) {
    throw std::bad_alloc();
  }
  const int raise = paragraphLevel & ~1;
  std::vector<int> result;
  result.reserve(points.size());
  for (FriBidiLevel level : levels) {
    if (level + raise > kMaxLevel) return {};
    result.push_back(level + raise);
  }
  return result;
}

// Each code point's script. A shared character takes the script of the
// character before it when both have one level, so that a space at a change
// of direction goes with the text on its own level; otherwise the script of
// the character after it, and at the end of the text the one before it.
std::vector<hb_script_t> ResolveScripts(const std::vector<FriBidiChar>& points, const std::vector<int>& levels) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  const std::size_t count = points.size();
  std::vector<hb_script_t> scripts(count, HB_SCRIPT_INVALID);
  for (std::size_t i = 0; i < count; ++i) {
    const hb_script_t script = hb_unicode_script(unicode, points[i]);
    if (!IsSharedScript(script)) {
      scripts[i] = script;
    } else if (i > 0 && levels[i] == levels[i - 1]) {
      scripts[i] = scripts[i - 1];
    }
  }
  for (std::size_t i = count; i-- > 1;) {
    if (scripts[i - 1] == HB_SCRIPT_INVALID) scripts[i - 1] = scripts[i];
  }
  for (std::size_t i = 1; i < count; ++i) {
    if (scripts[i] == HB_SCRIPT_INVALID) scripts[i] = scripts[i - 1];
  }
  // Left unresolved only when the text has no script of its own.
  for (hb_script_t& script : scripts) {
    if (script == HB_SCRIPT_INVALID) script = HB_SCRIPT_COMMON;
  }
  return scripts;
}

SCRIPT_ITEM MakeItem(int firstUnit, hb_script_t script, int level) {
  SCRIPT_ITEM item{};
  item.iCharPos = firstUnit;
  item.a.eScript = ScriptNumber(script) & 0x3FF;
  item.a.fRTL = level & 1;
  item.a.fLayoutRTL = level & 1;
  item.a.s.uBidiLevel = static_cast<WORD>(level) & 0x1F;
  return item;
}

}  // namespace

HRESULT ScriptItemize(const WCHAR* pwcInChars, int cInChars, int cMaxItems, const SCRIPT_CONTROL* psControl,
                      const SCRIPT_STATE* psState, SCRIPT_ITEM* pItems, int* pcItems) {
  (void)psControl;
  if (!pwcInChars || cInChars < 1 || cMaxItems < 2 || !pItems || !pcItems) return E_INVALIDARG;
  try {
    const CodePoints points = Decode(std::u16string_view(pwcInChars, static_cast<std::size_t>(cInChars)));
    const std::vector<int> levels = ResolveLevels(points.values, psState ? psState->uBidiLevel : 0);
    if (levels.empty()) return E_INVALIDARG;
    const std::vector<hb_script_t> scripts = ResolveScripts(points.values, levels);

    std::vector<SCRIPT_ITEM> items;
    for (std::size_t i = 0; i < points.values.size(); ++i) {
      if (i == 0 || scripts[i] != scripts[i - 1] || levels[i] != levels[i - 1]) {
        items.push_back(MakeItem(points.firstUnit[i], scripts[i], levels[i]));
      }
    }
    if (items.size() > static_cast<std::size_t>(cMaxItems)) return E_OUTOFMEMORY;
    SCRIPT_ITEM terminator{};
    terminator.iCharPos = cInChars;
    items.push_back(terminator);
    std::copy(items.begin(), items.end(), pItems);
    *pcItems = static_cast<int>(items.size() - 1);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
