#pragma once
// The Glyphs element that draws the watermark text: the glyph run that
// shaping produced, in the embedded font part, placed at the glyph origin of
// the layout. It carries no advance widths: the reader lays the glyphs out
// with the embedded font's own advances.
//
//   <Glyphs Fill="#808080" FontUri="/....odttf" RenderTransform="..."
//           FontRenderingEmSize="96" OriginX="0.000000" OriginY="0.000000"
//           IsSideways="false" StyleSimulations="BoldSimulation"
//           Indices="38;50;(2:1)192" UnicodeString="COPY" />

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/filters/watermark/composition/affine_matrix.h"
#include "driver/xps/filter/filters/watermark/composition/drawing_state.h"
#include "driver/xps/filter/filters/watermark/composition/layout_geometry.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"

// A short-lived builder of one Glyphs element. Its operations return
// HRESULT and change nothing when they fail.
class CGlyphRunMarkup {
 public:
  // fontUri: the font part (escaped when written); text: the watermark text
  // as the ticket gave it (escaped when written); emPoints: its size in
  // points. Throws CXDException (E_OUTOFMEMORY).
  CGlyphRunMarkup(LPCWSTR fontUri, LPCWSTR text, LONG emPoints);
  CGlyphRunMarkup(const CGlyphRunMarkup&) = delete;
  CGlyphRunMarkup& operator=(const CGlyphRunMarkup&) = delete;

  // Fill="<colour>", the colour escaped for the attribute.
  HRESULT FormatFill(LPCWSTR colour);

  // Indices="...": one entry a cluster, ";" between them. A cluster of one
  // character and one glyph is its glyph index alone; any other is
  // "(characters:glyphs)" and its glyph indices separated by ";".
  // E_INVALIDARG when the clusters do not cover the glyphs exactly (more
  // glyphs asked for than given, or glyphs left over) or their character
  // counts do not add up to the text's length: such a run would draw other
  // glyphs than the text's, or none. E_POINTER for a null array with a
  // count.
  HRESULT FormatIndices(const USHORT* glyphs, UINT glyphCount, const ClusterRecord* clusters,
                        UINT clusterCount);

  // The text for the UnicodeString attribute: "{}" before a leading "{"
  // (which would otherwise start a markup extension), then "&", "<", ">",
  // the double quote and "'" as entity references, in this order, and tab,
  // line feed and carriage return as character references (which a parser
  // would otherwise turn into blanks). A "{" elsewhere stays as it is.
  // Throws CXDException (E_OUTOFMEMORY) or std::bad_alloc.
  static CWideBuffer EscapeUnicodeString(LPCWSTR text);

  // The element from the fields, attributes in the order of the example
  // above; empty attribute texts leave their blanks in place (the markup is
  // parsed and written back before it reaches a part). E_INVALIDARG when
  // the em size (emPoints x 96 / 72, to the nearest integer) is negative or
  // does not fit.
  HRESULT FormatGlyphs(CWideBuffer& element);

  // 0 none, 1 bold, 2 italic, 3 bold and italic: how the reader is to
  // simulate a style the font lacks.
  int styleSimulation = 0;
  // Always 0: the watermark is written horizontally.
  int isSideways = 0;
  // Identity until the glyph origin is applied with Translate.
  CAffineMatrix placement;

 private:
  CWideBuffer fontUri_;
  CWideBuffer fillAttribute_;
  CWideBuffer indicesAttribute_;
  CWideBuffer text_;
  LONG emPoints_;
  double originX_ = 0;
  double originY_ = 0;
};

// The style simulation for the ticket's style code (0 Regular, 1 Italic,
// 2 Bold, 3 BoldItalic): Italic 2, Bold 1, BoldItalic 3, anything else 0 -
// the numbers of FontStyle.
int StyleSimulationOf(LONG fontStyle);

// The watermark's Glyphs element: the effective colour, the glyph origin of
// layout, the glyph run of text, the settings' size and text, and the
// style simulation when the font lacks the requested style. E_POINTER when
// the state has no parameters; E_PENDING when it has no font part name yet;
// the failures of the builder's operations.
HRESULT BuildGlyphElement(const WatermarkDrawingState& state, const WatermarkText& text,
                          const WatermarkLayout& layout, CWideBuffer& element);
