/*
 * Fills and deep-copies WatermarkParams records so that the target changes only on success. Each
 * function builds a complete record in a local, returns on the first failure, and moves the local
 * into the target last.
 */
#include "driver/xps/filter/filters/watermark/composition/watermark_params.h"

#include <utility>

HRESULT InitWatermarkParams(WatermarkParams* params, const LONG* resolution) {
  if (!params) return E_POINTER;
  // Built aside and moved in, so that a failed string copy changes nothing.
  WatermarkParams fresh;
  const HRESULT hr = InitWatermarkSettings(&fresh.settings);
  if (FAILED(hr)) return hr;
  fresh.resolution = resolution;
  *params = std::move(fresh);
  return S_OK;
}

HRESULT CopyWatermarkParams(const WatermarkParams& from, WatermarkParams* to) {
  if (!to) return E_POINTER;
  // A record copied onto itself needs no work.
  if (&from == to) return S_OK;
  WatermarkParams copy;
  HRESULT hr = CopyWatermarkSettings(from.settings, &copy.settings);
  // The settings and both paper blocks are copied in that order, each only if the previous copy
  // succeeded, so the first failure decides the result.
  if (SUCCEEDED(hr)) hr = CopyPaperSize(from.paperSettings.paper, &copy.paperSettings.paper);
  if (SUCCEEDED(hr)) hr = CopyPaperSize(from.paperSettings.outputPaper, &copy.paperSettings.outputPaper);
  if (FAILED(hr)) return hr;
  copy.paperSettings.usePaperSize = from.paperSettings.usePaperSize;
  copy.paperSettings.paperSizeTwice = from.paperSettings.paperSizeTwice;
  copy.orientation = from.orientation;
  copy.resolution = from.resolution;
  *to = std::move(copy);
  return S_OK;
}
