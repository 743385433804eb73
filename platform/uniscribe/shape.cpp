// ScriptShape: one item's text as glyphs, in the platform's glyph-run form.
//
// A script shapes through HarfBuzz; SCRIPT_UNDEFINED maps each character
// through the font's character map alone. Either way the glyphs come out
// in visual order with a cluster map whose entries increase along them.

#include <algorithm>
#include <map>
#include <new>
#include <string_view>

#include "platform/gdi/wide_text.h"
#include "platform/uniscribe/script_cache.h"
#include "platform/uniscribe/script_table.h"
#include "platform/uniscribe/shaped_run_cache.h"
#include "platform/uniscribe/usp.h"

namespace {

// The most glyphs a run can have: cluster-map entries are 16-bit indices.
constexpr std::size_t kMaxRunGlyphs = 0xFFFF;

SCRIPT_VISATTR Attributes(const CScriptCache& cache, WORD glyph, bool clusterStart, int advance) {
  SCRIPT_VISATTR attributes{};
  attributes.fClusterStart = clusterStart ? 1 : 0;
  attributes.fDiacritic = cache.IsMark(glyph) ? 1 : 0;
  attributes.fZeroWidth = advance == 0 ? 1 : 0;
  return attributes;
}

// A complex script is missing from the font when the text has characters of
// it and the font maps none of them.
bool ScriptMissingFromFont(const CScriptCache& cache, std::u16string_view text, hb_script_t script) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  bool hasCharacters = false;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t cp = NextCodePoint(text, at);
    if (hb_unicode_script(unicode, cp) != script) continue;
    hasCharacters = true;
    if (cache.NominalGlyph(cp) != 0) return false;
  }
  return hasCharacters;
}

// The default-ignorable characters as HarfBuzz hides them: joiners,
// non-joiners, variation selectors, bidirectional controls and the like,
// which steer shaping and are never drawn. (The Hangul fillers, which the
// Unicode property also names, are left to the font, as HarfBuzz does.)
bool IsDefaultIgnorable(char32_t cp) {
  return cp == 0x00AD || cp == 0x034F || cp == 0x061C || (cp >= 0x17B4 && cp <= 0x17B5) ||
         (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
         (cp >= 0xFFF0 && cp <= 0xFFF8) || (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
         (cp >= 0xE0000 && cp <= 0xE0FFF);
}

// A text of nothing but invisible characters: one glyph, the font's blank,
// with no advance, for all of it, so that the run is never empty.
ShapedRun InvisibleRun(const CScriptCache& cache, std::size_t length) {
  ShapedRun run;
  run.clusters.assign(length, 0);
  run.glyphs.push_back(cache.NominalGlyph(U' '));
  run.advances.push_back(0);
  run.offsets.push_back(GOFFSET{0, 0});
  run.attributes.push_back(Attributes(cache, run.glyphs.back(), true, 0));
  return run;
}

// Each character as the glyph the font maps it to; an invisible character
// gets none and joins the cluster before it (the first one, at the start).
ShapedRun MapThroughCharacterMap(const CScriptCache& cache, std::u16string_view text, bool rightToLeft) {
  ShapedRun run;
  run.clusters.resize(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t cp = NextCodePoint(text, at);
    const bool drawn = !IsDefaultIgnorable(cp);
    if (drawn) run.glyphs.push_back(cache.NominalGlyph(cp));
    const std::size_t cluster = run.glyphs.empty() ? 0 : run.glyphs.size() - 1;
    std::fill(run.clusters.begin() + static_cast<std::ptrdiff_t>(start),
              run.clusters.begin() + static_cast<std::ptrdiff_t>(at), static_cast<WORD>(cluster & 0xFFFF));
  }
  if (run.glyphs.empty()) return InvisibleRun(cache, text.size());
  const std::size_t count = run.glyphs.size();
  if (rightToLeft) {
    std::reverse(run.glyphs.begin(), run.glyphs.end());
    for (WORD& cluster : run.clusters) cluster = static_cast<WORD>((count - 1 - cluster) & 0xFFFF);
  }
  for (WORD glyph : run.glyphs) {
    const int advance = cache.Advance(glyph);
    run.advances.push_back(advance);
    run.offsets.push_back(GOFFSET{0, 0});
    run.attributes.push_back(Attributes(cache, glyph, true, advance));
  }
  return run;
}

ShapedRun ShapeWithHarfBuzz(const CScriptCache& cache, std::u16string_view text, hb_script_t script,
                            bool rightToLeft) {
  HbBufferPtr buffer(hb_buffer_create());
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()), static_cast<int>(text.size()),
                      0, static_cast<int>(text.size()));
  hb_buffer_set_direction(buffer.get(), rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(), script);
  // Marks and ligature parts stay in their base's cluster, so that cluster
  // values rise monotonically along the glyphs.
  hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  // Invisible characters steer the shaping and then leave no glyph: a
  // glyph run carries no advances, so a blank glyph standing in for them
  // would be drawn with its full width. HarfBuzz merges their clusters
  // into their neighbours', so every character keeps a cluster.
  hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape(cache.Font(), buffer.get(), nullptr, 0);
  if (!hb_buffer_allocation_successful(buffer.get())) throw std::bad_alloc();

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  if (count == 0) return InvisibleRun(cache, text.size());
  ShapedRun run;
  if (count > kMaxRunGlyphs) return run;

  // The first glyph, in glyph order, of every cluster.
  std::map<unsigned, WORD> firstGlyph;
  for (unsigned i = 0; i < count; ++i) firstGlyph.emplace(infos[i].cluster, static_cast<WORD>(i));
  run.clusters.resize(text.size());
  WORD current = 0;
  for (std::size_t unit = 0; unit < text.size(); ++unit) {
    const auto found = firstGlyph.find(static_cast<unsigned>(unit));
    if (found != firstGlyph.end()) current = found->second;
    run.clusters[unit] = current;
  }
  for (unsigned i = 0; i < count; ++i) {
    const auto glyph = static_cast<WORD>(infos[i].codepoint & 0xFFFF);
    const int advance = CScriptCache::Pixels(positions[i].x_advance);
    run.glyphs.push_back(glyph);
    run.advances.push_back(advance);
    run.offsets.push_back(
        GOFFSET{CScriptCache::Pixels(positions[i].x_offset), CScriptCache::Pixels(positions[i].y_offset)});
    run.attributes.push_back(Attributes(cache, glyph, firstGlyph.at(infos[i].cluster) == i, advance));
  }
  return run;
}

}  // namespace

HRESULT ScriptShape(HDC hdc, SCRIPT_CACHE* psc, const WCHAR* pwcChars, int cChars, int cMaxGlyphs,
                    const SCRIPT_ANALYSIS* psa, WORD* pwOutGlyphs, WORD* pwLogClust, SCRIPT_VISATTR* psva,
                    int* pcGlyphs) {
  if (!psc || !pwcChars || !psa || !pwOutGlyphs || !pwLogClust || !psva || !pcGlyphs) return E_POINTER;
  if (cChars < 1 || cMaxGlyphs < 0) return E_INVALIDARG;
  try {
    const std::vector<ScriptEntry>& scripts = ScriptTable();
    if (psa->eScript >= scripts.size()) return E_INVALIDARG;
    CScriptCache* cache = nullptr;
    const HRESULT hr = CScriptCache::Get(hdc, psc, cache);
    if (FAILED(hr)) return hr;

    const std::u16string_view text(pwcChars, static_cast<std::size_t>(cChars));
    const ScriptEntry& script = scripts[psa->eScript];
    const bool rightToLeft = psa->fRTL != 0;
    const std::shared_ptr<const ShapingOutcome> outcome =
        ShapeOnce(*cache, text, psa->eScript, rightToLeft, [&] {
          ShapingOutcome made;
          if (psa->eScript == SCRIPT_UNDEFINED) {
            made.run = MapThroughCharacterMap(*cache, text, rightToLeft);
          } else if (script.properties.fComplex && ScriptMissingFromFont(*cache, text, script.script)) {
            made.scriptMissing = true;
          } else {
            made.run = ShapeWithHarfBuzz(*cache, text, script.script, rightToLeft);
          }
          return made;
        });
    if (outcome->scriptMissing) return USP_E_SCRIPT_NOT_IN_FONT;
    const ShapedRun& run = outcome->run;
    if (run.glyphs.empty() || run.glyphs.size() > kMaxRunGlyphs) return E_INVALIDARG;
    if (run.glyphs.size() > static_cast<std::size_t>(cMaxGlyphs)) return E_OUTOFMEMORY;

    std::copy(run.glyphs.begin(), run.glyphs.end(), pwOutGlyphs);
    std::copy(run.clusters.begin(), run.clusters.end(), pwLogClust);
    std::copy(run.attributes.begin(), run.attributes.end(), psva);
    *pcGlyphs = static_cast<int>(run.glyphs.size());
    cache->RememberPlacement(run);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
  }
}
