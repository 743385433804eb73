#include "driver/xps/filter/filters/watermark/text_watermark.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/filters/watermark/composition/canvas_markup.h"
#include "driver/xps/filter/filters/watermark/watermark_keys.h"
#include "driver/xps/filter/markup/resource_cache.h"

namespace {

// A frame needs room around the text: the text box grows by half.
constexpr double kFramedLayoutScale = 1.5;

}  // namespace

FontStyle FontStyleOfTicketStyle(LONG ticketStyle) {
  switch (ticketStyle) {
    case 1: return FontStyle::Italic;
    case 2: return FontStyle::Bold;
    case 3: return FontStyle::BoldItalic;
    default: return FontStyle::Regular;
  }
}

CTextWatermark::CTextWatermark(const WatermarkParams& params, LPCWSTR dictionaryBaseName)
    : CWatermark(params, dictionaryBaseName) {
  const WatermarkSettings& settings = Params().settings;
  if (settings.enabled != 1) ThrowHResult(E_INVALIDARG);
  ThrowIfFailed(fontManager_.RegisterText(kWatermarkTextName, settings.text.Get(), settings.fontName.Get(),
                                          settings.fontSize, FontStyleOfTicketStyle(settings.fontStyle)));
  if (settings.frame != 0) layoutScale_ = kFramedLayoutScale;
}

CTextWatermark::~CTextWatermark() = default;

WatermarkDrawingState CTextWatermark::DrawingState() {
  WatermarkDrawingState state;
  state.params = &Params();
  state.layoutScale = layoutScale_;
  state.fontManager = &fontManager_;
  state.fontPartUri = fontPartUri_.Get();
  state.dictionaryPartUri = DictionaryPartUri();
  state.namespaces = namespaces_;
  return state;
}

HRESULT CTextWatermark::PreparePageMarkup() {
  if (!pageMarkup_.IsEmpty() && WideEquals(pageMarkupDictionaryUri_.Get(), DictionaryPartUri())) {
    return UsePreparedMarkup(pageMarkup_);
  }
  return GuardedCall([&] {
    CWideBuffer markup;
    HRESULT hr = BuildPageMarkup(DrawingState(), markup);
    if (SUCCEEDED(hr)) hr = LoadMarkup(&markup);
    if (SUCCEEDED(hr)) hr = pageMarkupDictionaryUri_.AssignCopy(DictionaryPartUri());
    if (SUCCEEDED(hr)) hr = pageMarkup_.AssignCopy(PreparedMarkup().Get());
    if (FAILED(hr)) pageMarkup_.Reset();
    return hr;
  });
}

HRESULT CTextWatermark::PrepareDictionaryMarkup() {
  return GuardedCall([&] {
    CWideBuffer markup;
    const HRESULT hr = BuildDictionaryMarkup(DrawingState(), markup);
    if (FAILED(hr)) return hr;
    return LoadMarkup(&markup);
  });
}

HRESULT CTextWatermark::WriteResources(IXpsDocumentConsumer* consumer, IFixedPage* page, CResourceCache* cache,
                                       const MarkupNamespaces& namespaces) {
  if (!consumer || !page || !cache) return E_POINTER;
  namespaces_ = &namespaces;
  CEmbeddedFont* font = nullptr;
  HRESULT hr = WriteFontPart(consumer, cache, &font);
  if (SUCCEEDED(hr)) hr = WriteDictionaryPart(consumer, cache, font);
  // Attached only once both exist: a dictionary that fails leaves the page
  // (which then goes out unchanged) without a font it does not use.
  if (SUCCEEDED(hr)) hr = cache->AddFontPart(consumer, page, font);
  if (SUCCEEDED(hr)) hr = cache->AddDictionaryPart(consumer, page, &DictionaryWriter());
  return hr;
}

// The font part is written once per font key and job; the Glyphs element
// names it by the part name the cache stored for that key, which may be the
// part written for an earlier page.
HRESULT CTextWatermark::WriteFontPart(IXpsDocumentConsumer* consumer, CResourceCache* cache, CEmbeddedFont** font) {
  fontPartUri_.Reset();
  HRESULT hr = fontManager_.GetFont(kWatermarkTextName, font);
  if (FAILED(hr)) return hr;
  CResourcePartWriter* writer = *font;
  hr = cache->EnsureFontPart(consumer, writer);
  if (FAILED(hr)) return hr;
  CSysString key;
  hr = writer->GetKey(key.Out());
  if (FAILED(hr)) return hr;
  return cache->LookupUri(key.Get(), fontPartUri_.Out());
}

// The dictionary writer has chosen a name of its own, but it names a new part
// only when the dictionary key is new to the cache; otherwise the page
// references the part written for an earlier page, and the dictionary markup
// is never built.
HRESULT CTextWatermark::WriteDictionaryPart(IXpsDocumentConsumer* consumer, CResourceCache* cache,
                                            CEmbeddedFont* font) {
  HRESULT hr = GuardedCall([&] {
    CSysString face;
    HRESULT named = font->GetFaceName(face.Out());
    if (FAILED(named)) return named;
    CWideBuffer key = MakeDictionaryKey(Params(), face.Text(), font->GetStyle(), *namespaces_);
    return DictionaryWriter().SetKey(key.Text());
  });
  if (FAILED(hr)) return hr;
  MutableDictionaryPartUri().Reset();
  hr = cache->EnsureDictionaryPart(consumer, &DictionaryWriter());
  if (FAILED(hr)) return hr;
  CSysString key;
  hr = DictionaryWriter().GetKey(key.Out());
  if (FAILED(hr)) return hr;
  return cache->LookupUri(key.Get(), MutableDictionaryPartUri().Out());
}
