#pragma once
// WatermarkParams: everything a watermark is built from, and the names the
// markup builders share. The watermark model fills one per page from the
// page's effective ticket and keeps its own deep copy; the builders of the
// drawing only read it.

#include "driver/xps/filter/printticket/paper_settings.h"
#include "driver/xps/filter/printticket/watermark_settings.h"

// The name under which a watermark registers its text with its font
// manager; every font query of the drawing names it.
inline constexpr char16_t kWatermarkTextName[] = u"WATERMARK";

struct WatermarkParams {
  WatermarkSettings settings;
  // Only the paper block is drawn from: sizes and margins in device dots of
  // the job's resolution, for the sheet in portrait position.
  PaperSettings paperSettings;
  LONG orientation = 1;  // 0 Landscape, 1 Portrait
  // The job's resolution index (0: 600 dots per inch, 1: 1200), held by the
  // filter object and read at every use, never copied: a copy of the
  // parameters refers to the same index. Not owned.
  const LONG* resolution = nullptr;
};

// Gives every field the value the watermark model starts the ticket readers
// with: the settings' own starting values (text "Undefined", font "Arial",
// colour "#FFFFFF", size 12, density 100, the rest 0 but enabled 1), an A4
// sheet at 600 dots per inch with 100-dot margins for both paper blocks,
// both flags 0, Portrait, and the given resolution reference.
// E_POINTER for a null record; E_OUTOFMEMORY leaves the record as it was.
HRESULT InitWatermarkParams(WatermarkParams* params, const LONG* resolution);

// A deep copy: strings duplicated, the resolution reference shared.
// E_POINTER for a null target; E_OUTOFMEMORY leaves the target as it was.
HRESULT CopyWatermarkParams(const WatermarkParams& from, WatermarkParams* to);
