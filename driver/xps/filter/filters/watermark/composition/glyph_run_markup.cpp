/*
 * Builds the Glyphs element of the watermark text. BuildGlyphElement creates a CGlyphRunMarkup
 * from the font part, the settings' text and the point size. It then sets the fill, moves the
 * placement to the glyph origin, formats Indices from the shaped glyphs and clusters, and picks
 * the style simulation. FormatGlyphs joins these with the escaped font URI and text. Each Format
 * step writes its member only after its text is complete, so a failed step leaves the member as it
 * was.
 */
#include "driver/xps/filter/filters/watermark/composition/glyph_run_markup.h"

#include <cstdint>
#include <utility>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"
#include "platform/kernel/kernel.h"

namespace {

// Indexed by the style simulation; 0 is never written.
constexpr const char16_t* kSimulationNames[] = {u"None", u"BoldSimulation", u"ItalicSimulation",
                                                u"BoldItalicSimulation"};

// Appends count glyph indices from glyphs[next], ";" between them, and moves
// next past them. False when the run has fewer glyphs left.
bool AppendClusterGlyphs(CWideBuffer& out, const USHORT* glyphs, UINT glyphCount, UINT& next,
                         std::uint32_t count) {
  // next starts at 0 and only moves past glyphs that this check allowed, so next never exceeds
  // glyphCount. The subtraction cannot wrap, and next + count is never formed.
  if (count > glyphCount - next) return false;
  CWideBuffer number;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) out.Append(u';');
    number.Format(u"%d", static_cast<int>(glyphs[next++]));
    out.Append(number.Text());
  }
  return true;
}

}  // namespace

CGlyphRunMarkup::CGlyphRunMarkup(LPCWSTR fontUri, LPCWSTR text, LONG emPoints) : emPoints_(emPoints) {
  fontUri_.Assign(fontUri);
  text_.Assign(text);
}

HRESULT CGlyphRunMarkup::FormatFill(LPCWSTR colour) {
  return GuardedCall([&]() -> HRESULT {
    CWideBuffer fill;
    fill.Format(u"Fill=\"%ws\"", EscapeAttributeValue(colour).Text());
    fillAttribute_ = std::move(fill);
    return S_OK;
  });
}

HRESULT CGlyphRunMarkup::FormatIndices(const USHORT* glyphs, UINT glyphCount, const ClusterRecord* clusters,
                                       UINT clusterCount) {
  // A null array passes with a zero count, because the loop then never reads it.
  if ((glyphCount && !glyphs) || (clusterCount && !clusters)) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CWideBuffer indices;
    indices.Assign(u"Indices=\"");
    CWideBuffer mapping;
    UINT next = 0;
    // The total character count over every cluster, compared with the text length after the loop.
    // For "COPY" in clusters of 1, 1 and 2 characters it is 4, and Indices becomes
    // "38;50;(2:1)192".
    std::uint64_t characters = 0;
    for (UINT c = 0; c < clusterCount; ++c) {
      const ClusterRecord& cluster = clusters[c];
      characters += cluster.characterCount;
      if (cluster.characterCount > 1 || cluster.glyphCount > 1) {
        mapping.Format(u"(%u:%u)", cluster.characterCount, cluster.glyphCount);
        indices.Append(mapping.Text());
        // A cluster with more glyphs than remain, or a 1:1 cluster with none left, fails the whole
        // run before indicesAttribute_ changes.
        if (!AppendClusterGlyphs(indices, glyphs, glyphCount, next, cluster.glyphCount)) return E_INVALIDARG;
      } else if (!AppendClusterGlyphs(indices, glyphs, glyphCount, next, 1)) {
        return E_INVALIDARG;
      }
      if (c + 1 < clusterCount) indices.Append(u';');
    }
    // Glyphs no cluster names would be dropped from the drawing, and
    // characters no cluster covers would be drawn from the font's own map.
    if (next != glyphCount || characters != WideLength(text_.Get())) return E_INVALIDARG;
    indices.Append(u'"');
    indicesAttribute_ = std::move(indices);
    return S_OK;
  });
}

CWideBuffer CGlyphRunMarkup::EscapeUnicodeString(LPCWSTR text) {
  CWideBuffer escaped = EscapeXmlText(text);
  // Escaping leaves "{" as it is, so testing the escaped text's first character is the same as
  // testing the input's.
  if (escaped.Length() && escaped.Get()[0] == u'{') {
    CWideBuffer prefixed;
    prefixed.Assign(u"{}");
    prefixed.Append(escaped.Get());
    return prefixed;
  }
  return escaped;
}

HRESULT CGlyphRunMarkup::FormatGlyphs(CWideBuffer& element) {
  // Converts points to 96-per-inch units with rounding: 72 points give 96, and 10 points give 13
  // (13.33 rounded).
  const int emSize = MulDiv(emPoints_, 96, 72);
  // MulDiv gives -1 when the size does not fit; a negative size draws
  // nothing a reader accepts.
  if (emPoints_ < 0 || emSize < 0) return E_INVALIDARG;
  return GuardedCall([&]() -> HRESULT {
    CWideBuffer simulation;
    // Only 1 to 3 name a simulation. For 0 or an out-of-range value the attribute text stays
    // empty, and its slot in the format is left blank.
    if (styleSimulation > 0 && styleSimulation <= 3) {
      simulation.Format(u"StyleSimulations=\"%s\"", kSimulationNames[styleSimulation]);
    }
    CWideBuffer glyphs;
    glyphs.Format(
        u"<Glyphs %s FontUri=\"%s\" %s FontRenderingEmSize=\"%d\" OriginX=\"%ws\" OriginY=\"%ws\" "
        u"IsSideways=\"%s\" %s %s UnicodeString=\"%s\" />",
        fillAttribute_.Text(), EscapeAttributeValue(fontUri_.Get()).Text(),
        placement.FormatRenderTransform().Text(), emSize, FormatNumber(originX_).Text(),
        FormatNumber(originY_).Text(), isSideways ? u"true" : u"false", simulation.Text(),
        indicesAttribute_.Text(), EscapeUnicodeString(text_.Get()).Text());
    element = std::move(glyphs);
    return S_OK;
  });
}

int StyleSimulationOf(LONG fontStyle) {
  switch (fontStyle) {
    case 1:
      return 2;  // Italic
    case 2:
      return 1;  // Bold
    case 3:
      return 3;  // BoldItalic
    default:
      return 0;
  }
}

HRESULT BuildGlyphElement(const WatermarkDrawingState& state, const WatermarkText& text,
                          const WatermarkLayout& layout, CWideBuffer& element) {
  if (!state.params) return E_POINTER;
  // Tested before any formatting, so a state whose font part has not been looked up yet builds
  // nothing.
  if (IsEmptyText(state.fontPartUri)) return E_PENDING;
  return GuardedCall([&]() -> HRESULT {
    const WatermarkSettings& settings = state.params->settings;
    // The text is stored first because FormatIndices compares the clusters' character total with
    // its length.
    CGlyphRunMarkup glyphs(state.fontPartUri, settings.text.Get(), settings.fontSize);
    HRESULT hr = glyphs.FormatFill(FormatEffectiveColor(settings).Text());
    if (FAILED(hr)) return hr;
    glyphs.placement.Translate(layout.glyphOrigin.x, layout.glyphOrigin.y);
    hr = glyphs.FormatIndices(text.glyphs.data(), static_cast<UINT>(text.glyphs.size()), text.clusters.data(),
                              static_cast<UINT>(text.clusters.size()));
    if (FAILED(hr)) return hr;
    // The simulation is set only when the measured text asks for one; otherwise it stays 0, and no
    // attribute is written.
    if (text.needsSimulation) glyphs.styleSimulation = StyleSimulationOf(settings.fontStyle);
    return glyphs.FormatGlyphs(element);
  });
}
