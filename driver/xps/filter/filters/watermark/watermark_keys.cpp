/*
 * Builds the text keys the resource cache uses to share parts. The watermark key is built from
 * every setting and paper value the drawing uses. The dictionary key adds the face actually
 * chosen, its style and, for namespaces other than the original ones, the markup namespace.
 */
#include "driver/xps/filter/filters/watermark/watermark_keys.h"

#include "driver/xps/filter/filters/watermark/composition/markup_format.h"
#include "driver/xps/filter/printticket/orientation_resolution.h"

CWideBuffer MakeWatermarkKey(const WatermarkParams& params) {
  const WatermarkSettings& settings = params.settings;
  const PaperSize& paper = params.paperSettings.paper;
  const bool portrait = params.orientation == kOrientationPortrait;
  CWideBuffer colour = FormatEffectiveColor(settings);
  CWideBuffer key;
  // Margins follow the orientation. In portrait, marginDotX fills the left slot and marginDotY the
  // top slot; otherwise the two swap. A null resolution pointer writes -1.
  key.Format(u"%d_%ws_%d_%d_%d_%d_%d_%d_%ws_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d", settings.enabled,
             settings.text.Text(), settings.fontSize, settings.density, settings.positionX, settings.positionY,
             settings.transparency, settings.angle, colour.Text(), settings.frame, settings.repeat,
             settings.fontStyle, paper.widthDot, paper.heightDot, portrait ? paper.marginDotX : paper.marginDotY,
             params.orientation, paper.printableWidthDot, paper.printableHeightDot,
             portrait ? paper.marginDotY : paper.marginDotX, params.resolution ? *params.resolution : -1);
  return key;
}

CWideBuffer MakeDictionaryKey(const WatermarkParams& params, LPCWSTR faceName, FontStyle fontStyle,
                              const MarkupNamespaces& namespaces) {
  CWideBuffer watermarkKey = MakeWatermarkKey(params);
  CWideBuffer key;
  // A null face writes an empty field, giving "<watermark key>__2" for style 2.
  key.Format(u"%ws_%ws_%d", watermarkKey.Text(), faceName ? faceName : u"", static_cast<int>(fontStyle));
  // Original XPS namespaces add nothing, so the keys of such pages stay unchanged.
  if (!WideEquals(namespaces.markup, XpsMarkupNamespaces().markup)) {
    key.Append(u"_");
    key.Append(namespaces.markup);
  }
  return key;
}
