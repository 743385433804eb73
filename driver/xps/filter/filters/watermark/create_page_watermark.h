#pragma once
// CreatePageWatermark: the watermark of one page, built from the page's
// effective print ticket, in its two steps: reading the parameters and
// building the watermark from them. The job's marks (CPageMarks) run the two
// apart, so that the reading is done once per ticket and the building once
// per distinct parameters.

#include <memory>

#include "driver/xps/filter/filters/watermark/watermark.h"

// The base name of the watermark's resource-dictionary parts
// ("QXWatermark_RD_....xml").
inline constexpr char16_t kWatermarkDictionaryBaseName[] = u"Watermark";

// Reads the watermark settings, the paper settings and the orientation from
// ticket (starting from the defaults of InitWatermarkParams) and builds a
// CTextWatermark from them. resolution is the filter's job resolution index,
// which the watermark reads at every use (it must outlive the watermark).
// watermark receives the new object, or is left empty on any failure:
// E_POINTER for a null out or resolution; the first failure of a reader (E_FAIL for a
// ticket that is no print ticket); HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when
// the settings ask for no watermark; the failure of the construction (a text
// whose font cannot be found, ...). Never throws.
HRESULT CreatePageWatermark(const LONG* resolution, IXMLDOMDocument2* ticket, std::unique_ptr<CWatermark>* watermark);

// The first step: InitWatermarkParams with resolution, then the watermark
// settings, the paper settings and the orientation read from ticket. S_OK
// whatever the settings ask for (enabled tells); E_POINTER for a null
// record; the first failure of a reader. Never throws.
HRESULT ReadPageWatermarkParams(const LONG* resolution, IXMLDOMDocument2* ticket, WatermarkParams* params);

// Whether ticket's watermark feature asks for the page's earlier marks to
// be taken out ("REMOVE"); read on its own, since such a ticket needs no
// paper. S_OK; E_POINTER for a null out; the failure of the reading.
// Never throws.
HRESULT ReadPageWatermarkRemoval(IXMLDOMDocument2* ticket, bool* remove);

// The second step: a CTextWatermark built from params, which ask for a
// watermark (enabled 1). watermark is left empty on a failure of the
// construction. Never throws.
HRESULT BuildPageWatermark(const WatermarkParams& params, std::unique_ptr<CWatermark>* watermark);
