#pragma once
// CTextWatermark: the one concrete watermark, a text stamp. Construction
// registers the settings' text with the watermark's own font manager, which
// selects a font that may be embedded and covers the text, shapes the text
// and measures it; the markup builders of the composition read the
// watermark's drawing state (parameters, layout scale, font manager, the two
// part names) to write the drawing and the page markup.

#include "driver/xps/filter/filters/watermark/composition/drawing_state.h"
#include "driver/xps/filter/filters/watermark/watermark.h"
#include "driver/xps/filter/fonts/font_manager.h"

class CTextWatermark final : public CWatermark {
 public:
  // The base's construction, then the text registered under
  // kWatermarkTextName with the settings' text, font name, size and style
  // (the ticket's style numbers converted to FontStyle). Throws CXDException:
  // E_INVALIDARG for settings that do not ask for a watermark (enabled not
  // 1) or an empty text or font name; the failure of the base or of
  // RegisterText.
  CTextWatermark(const WatermarkParams& params, LPCWSTR dictionaryBaseName);
  // Releases the font manager and the font part's name, then the base's
  // fields.
  ~CTextWatermark() override;

  // The page markup depends on nothing a page changes but the dictionary
  // part's name, so it is built and parsed once per name and reused by every
  // later page that references the same part. (The page's namespace is
  // part of that name: a dictionary of each flavour has its own part, and
  // the page markup itself inherits the page's namespace.)
  HRESULT PreparePageMarkup() override;
  HRESULT PrepareDictionaryMarkup() override;
  // The font part first (written once per font key, its name looked up),
  // then, only when that succeeded, the dictionary part under the
  // dictionary key (watermark_keys.h), likewise; then both are attached to
  // the page, font first. A page whose dictionary step fails references
  // neither.
  HRESULT WriteResources(IXpsDocumentConsumer* consumer, IFixedPage* page, CResourceCache* cache,
                         const MarkupNamespaces& namespaces) override;

  // 1.0, or 1.5 when the settings ask for a frame.
  double LayoutScale() const { return layoutScale_; }
  // The font part's name as the resource cache reported it; empty until
  // WriteResources.
  LPCWSTR FontPartUri() const { return fontPartUri_.Text(); }

 private:
  WatermarkDrawingState DrawingState();
  // Write a part if the job has none for its key; attaching them is
  // WriteResources' last step.
  HRESULT WriteFontPart(IXpsDocumentConsumer* consumer, CResourceCache* cache, CEmbeddedFont** font);
  HRESULT WriteDictionaryPart(IXpsDocumentConsumer* consumer, CResourceCache* cache, CEmbeddedFont* font);

  CSysString fontPartUri_;
  // The namespaces of the page WriteResources ran for last.
  const MarkupNamespaces* namespaces_ = &XpsMarkupNamespaces();
  // The page markup prepared last, and the dictionary part it references.
  CSysString pageMarkup_;
  CSysString pageMarkupDictionaryUri_;
  double layoutScale_ = 1.0;
  CFontManager fontManager_;
};

// The FontStyle of the ticket's style number (0 Regular, 1 Italic, 2 Bold,
// 3 BoldItalic); any other number asks for Regular.
FontStyle FontStyleOfTicketStyle(LONG ticketStyle);
