#pragma once
// WatermarkDrawingState: what the markup builders read from a watermark
// object. The watermark model keeps these fields itself (its parameters,
// layout scale, font manager and the two part names that WriteResources
// looks up) and hands the builders a view of them for the length of one
// call; the builders never change or keep anything of it.

#include "driver/xps/filter/filters/watermark/composition/markup_namespaces.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"

class CFontManager;

struct WatermarkDrawingState {
  // The watermark's own parameters. Required by every builder.
  const WatermarkParams* params = nullptr;
  // 1.0, or 1.5 when the settings ask for a frame: the text box, the glyph
  // placement and the frame grow by it so that a frame has room.
  double layoutScale = 1.0;
  // The manager with the watermark text registered under kWatermarkTextName.
  // Needed by the dictionary markup only.
  CFontManager* fontManager = nullptr;
  // The font part the glyphs name (absolute, "/....odttf"). Needed by the
  // dictionary markup; empty until WriteResources has looked it up.
  LPCWSTR fontPartUri = nullptr;
  // The resource-dictionary part holding the drawing, as the resource cache
  // reports it (relative; the page markup makes it absolute). Needed by the
  // page markup; empty until WriteResources has looked it up.
  LPCWSTR dictionaryPartUri = nullptr;
  // The namespaces of the page the mark goes on; null for the original XPS
  // ones. Needed by the dictionary markup.
  const MarkupNamespaces* namespaces = nullptr;
};
