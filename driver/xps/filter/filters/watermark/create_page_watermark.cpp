/*
 * Turns a page's print ticket into a CWatermark in two separable steps. ReadPageWatermarkParams
 * starts from the defaults and runs the three ticket readers over one CPrintTicketDocument, and
 * BuildPageWatermark constructs a CTextWatermark from the result. CreatePageWatermark chains the
 * two and reports a disabled watermark as ERROR_NOT_FOUND.
 */
#include "driver/xps/filter/filters/watermark/create_page_watermark.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/text_watermark.h"
#include "driver/xps/filter/printticket/orientation_resolution.h"
#include "driver/xps/filter/printticket/ticket_document.h"

namespace {

// The three readers, in their order; the first failure ends the reading.
HRESULT ReadPageParams(IXMLDOMDocument2* ticket, WatermarkParams* params) {
  CPrintTicketDocument document(ticket);
  HRESULT hr = ReadWatermarkSettings(document, &params->settings);
  if (SUCCEEDED(hr)) hr = ReadPaperSettings(document, &params->paperSettings);
  if (SUCCEEDED(hr)) hr = ReadOrientation(document, &params->orientation);
  return hr;
}

}  // namespace

HRESULT ReadPageWatermarkParams(const LONG* resolution, IXMLDOMDocument2* ticket, WatermarkParams* params) {
  if (!params) return E_POINTER;
  return GuardedCall([&] {
    // params is reset to the defaults first, so a failing reader leaves the defaults plus whatever
    // the earlier readers wrote.
    const HRESULT hr = InitWatermarkParams(params, resolution);
    return FAILED(hr) ? hr : ReadPageParams(ticket, params);
  });
}

HRESULT ReadPageWatermarkRemoval(IXMLDOMDocument2* ticket, bool* remove) {
  if (!remove) return E_POINTER;
  *remove = false;
  return GuardedCall([&] {
    CPrintTicketDocument document(ticket);
    return ReadWatermarkRemoval(document, remove);
  });
}

HRESULT BuildPageWatermark(const WatermarkParams& params, std::unique_ptr<CWatermark>* watermark) {
  if (!watermark) return E_POINTER;
  // Emptied before construction, so a failed construction leaves no earlier watermark behind.
  watermark->reset();
  return GuardedCall([&] {
    *watermark = std::make_unique<CTextWatermark>(params, kWatermarkDictionaryBaseName);
    return S_OK;
  });
}

HRESULT CreatePageWatermark(const LONG* resolution, IXMLDOMDocument2* ticket,
                            std::unique_ptr<CWatermark>* watermark) {
  if (!watermark) return E_POINTER;
  // Emptied before the resolution check, so every failure below, a null resolution included,
  // leaves the out empty.
  watermark->reset();
  if (!resolution) return E_POINTER;
  WatermarkParams params;
  const HRESULT hr = ReadPageWatermarkParams(resolution, ticket, &params);
  if (FAILED(hr)) return hr;
  // Any enabled value other than 1, not only 0, counts as no watermark.
  if (params.settings.enabled != 1) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return BuildPageWatermark(params, watermark);
}
