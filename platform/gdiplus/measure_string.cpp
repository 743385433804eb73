// GdipMeasureString: the typographic box of one unwrapped line.
//
// Stages: check the request, cut trailing white space unless it counts,
// split the text into script runs, shape each run with HarfBuzz in the
// font's own face, add up the glyphs' nominal advances, scale to pixels.
//
// Nominal advances, not shaped positions: a glyph run written into a
// document carries glyph indices only, and its reader advances by the
// font's horizontal metrics, so that is the width the text will take.

#include <hb.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/wide_text.h"
#include "platform/gdiplus/measuring_font.h"
#include "platform/gdiplus/objects.h"
#include "platform/uniscribe/harfbuzz_handles.h"

namespace {

// Who frees what: the wrapper owns one HarfBuzz reference and drops it.

// A run of text in one script: characters of the common and inherited
// scripts (spaces, digits, punctuation, combining marks) join the run they
// stand in.
struct ScriptRun {
  std::size_t start;
  std::size_t length;
  hb_script_t script;
};

bool IsNeutral(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

std::vector<ScriptRun> SplitScriptRuns(std::u16string_view text) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<ScriptRun> runs;
  ScriptRun current{0, 0, HB_SCRIPT_COMMON};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const hb_script_t script = hb_unicode_script(unicode, NextCodePoint(text, at));
    if (!IsNeutral(script) && script != current.script) {
      if (!IsNeutral(current.script)) {
        current.length = start - current.start;
        runs.push_back(current);
        current.start = start;
      }
      current.script = script;
    }
  }
  current.length = text.size() - current.start;
  if (current.length > 0) runs.push_back(current);
  return runs;
}

bool IsTrailingSpace(char16_t unit) {
  return unit == u'\t' || hb_unicode_general_category(hb_unicode_funcs_get_default(), unit) ==
                              HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

std::u16string_view MeasuredText(std::u16string_view text, INT flags) {
  if (flags & StringFormatFlagsMeasureTrailingSpaces) return text;
  while (!text.empty() && IsTrailingSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The sum of the nominal advances of the glyphs text shapes into, in design
// units; false when the font cannot be read or memory runs out.
bool SumAdvances(hb_font_t* font, std::u16string_view text, double& units) {
  units = 0;
  HbBufferPtr buffer(hb_buffer_create());
  for (const ScriptRun& run : SplitScriptRuns(text)) {
    hb_buffer_clear_contents(buffer.get());
    // The whole text goes in as context, so that joining at run edges is
    // decided as it will be drawn.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                        static_cast<int>(run.length));
    hb_buffer_set_script(buffer.get(), run.script);
    hb_direction_t direction = hb_script_get_horizontal_direction(run.script);
    hb_buffer_set_direction(buffer.get(), direction == HB_DIRECTION_INVALID ? HB_DIRECTION_LTR : direction);
    hb_buffer_guess_segment_properties(buffer.get());
    // Invisible characters (joiners, variation selectors) are never drawn,
    // so they take no width: measured as they are shaped for drawing.
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_shape(font, buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get())) return false;
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
    for (unsigned i = 0; i < count; ++i) units += hb_font_get_glyph_h_advance(font, glyphs[i].codepoint);
  }
  return true;
}

std::size_t TextLength(const WCHAR* text, INT length) {
  if (length != -1) return static_cast<std::size_t>(length);
  return std::char_traits<WCHAR>::length(text);
}

}  // namespace

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* box,
                           INT* fitted, INT* lines) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!graphics || !text || !font || !layout || !format || !box || length < -1) return InvalidParameter;
  if (layout->Width != 0 || layout->Height != 0) return NotImplemented;

  const std::u16string_view whole(text, TextLength(text, length));
  *box = RectF{layout->X, layout->Y, 0, 0};
  if (fitted) *fitted = static_cast<INT>(whole.size());
  if (lines) *lines = whole.empty() ? 0 : 1;
  if (whole.empty()) return Ok;

  const CRealisedFont& face = *font->face;
  double advanceUnits = 0;
  try {
    const std::shared_ptr<hb_font_t> measuringFont = MeasuringFontOf(face.Face());
    if (!measuringFont) return FontFamilyNotFound;
    if (!SumAdvances(measuringFont.get(), MeasuredText(whole, format->flags), advanceUnits)) return OutOfMemory;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  const LineBox line = LineBoxOf(*font, advanceUnits);
  box->Width = static_cast<REAL>(line.width);
  box->Height = static_cast<REAL>(line.height);
  return Ok;
}
