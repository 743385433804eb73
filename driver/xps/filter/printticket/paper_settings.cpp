/*
 * Reads two paper-size blocks of a ticket into PaperSize records, each block described by a table
 * of scored-property keywords with member pointers, so one loop fills the eight sizes of either
 * block. After the sizes, the far margins are derived from the dot values. The device ticket name
 * is classified by its prefix and stripped of it. ReadPaperSettings reads the paper block, then
 * the output block, and for the two output options that reuse the layout sheet it overwrites the
 * output block with a copy of the paper block. The two block readers use different orders and
 * treat an empty device name differently.
 */
#include "driver/xps/filter/printticket/paper_settings.h"

#include "driver/xps/filter/printticket/settings_copy.h"
#include "driver/xps/filter/printticket/ticket_keywords.h"

namespace {

// One block's keywords: its feature and the scored properties of its eight
// sizes, in reading order, with the fields they fill.
struct SizeKeyword {
  LPCWSTR property;
  LONG PaperSize::*field;
};

struct BlockKeywords {
  LPCWSTR feature;
  SizeKeyword sizes[8];
};

constexpr BlockKeywords kPaperKeywords = {
    kPaperSizeFeature,
    {{u"PageQXdmPaperSizeWidth", &PaperSize::width},
     {u"PageQXdmPaperSizeHeight", &PaperSize::height},
     {u"PageQXdmPaperSizeWidthDot", &PaperSize::widthDot},
     {u"PageQXdmPaperSizeHeightDot", &PaperSize::heightDot},
     {u"PageQXdmPaperSizePrintableWidthDot", &PaperSize::printableWidthDot},
     {u"PageQXdmPaperSizePrintableHeightDot", &PaperSize::printableHeightDot},
     {u"PageQXdmPaperSizeMarginDotX", &PaperSize::marginDotX},
     {u"PageQXdmPaperSizeMarginDotY", &PaperSize::marginDotY}},
};

constexpr BlockKeywords kOutputPaperKeywords = {
    kOutputPaperSizeFeature,
    {{u"PageQXdmOutputPaperSizeWidth", &PaperSize::width},
     {u"PageQXdmOutputPaperSizeHeight", &PaperSize::height},
     {u"PageQXdmOutputPaperSizeWidthDot", &PaperSize::widthDot},
     {u"PageQXdmOutputPaperSizeHeightDot", &PaperSize::heightDot},
     {u"PageQXdmOutputPaperSizePrintableWidthDot", &PaperSize::printableWidthDot},
     {u"PageQXdmOutputPaperSizePrintableHeightDot", &PaperSize::printableHeightDot},
     {u"PageQXdmOutputPaperSizeMarginDotX", &PaperSize::marginDotX},
     {u"PageQXdmOutputPaperSizeMarginDotY", &PaperSize::marginDotY}},
};

// Reads the eight sizes in order, stopping at the first failure.
HRESULT ReadSizes(CTicketDocument& ticket, const BlockKeywords& keywords, PaperSize& paper) {
  for (const SizeKeyword& size : keywords.sizes) {
    // Each value goes straight into the record, so a failure part-way leaves the earlier sizes
    // updated and the later ones as they were.
    const HRESULT hr = ticket.GetScoredPropertyInt(keywords.feature, size.property, &(paper.*size.field));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Unsigned arithmetic: absurd ticket values wrap instead of overflowing.
LONG Remainder(LONG whole, LONG first, LONG second) {
  // With the A4 starting values, 4960 - 100 - 4760 gives 100. With 100 - 50 - 60 the unsigned
  // difference wraps, and converted back it comes out as -10.
  return static_cast<LONG>(static_cast<ULONG>(whole) - static_cast<ULONG>(first) -
                           static_cast<ULONG>(second));
}

void ComputeFarMargins(PaperSize& paper) {
  paper.marginDotRight = Remainder(paper.widthDot, paper.marginDotX, paper.printableWidthDot);
  paper.marginDotBottom = Remainder(paper.heightDot, paper.marginDotY, paper.printableHeightDot);
}

// Classifies the device ticket name by its prefix, then strips the prefix.
HRESULT SplitDeviceTicketName(CTicketDocument& ticket, CSysString& name, PaperSize& paper) {
  TicketNamespaceKind kind = NsKeywords;
  // An empty name gets E_INVALIDARG here, and the kind is not stored. A name with none of the
  // known prefixes is classified as NsKeywords.
  HRESULT hr = ticket.ClassifyQName(name.Text(), &kind);
  if (FAILED(hr)) return hr;
  paper.ticketNameKind = kind;
  // StripQNamePrefix replaces the BSTR it is given and frees the old one, so the string leaves
  // name's ownership first. Reattaching it afterwards leaves name owning whatever the strip
  // produced.
  BSTR text = name.Detach();
  hr = ticket.StripQNamePrefix(&text);
  name.Attach(text);
  return hr;
}

}  // namespace

HRESULT ReadPaperSize(CTicketDocument& ticket, PaperSize* paper) {
  if (!paper) return E_POINTER;
  HRESULT hr = ReadSizes(ticket, kPaperKeywords, *paper);
  if (FAILED(hr)) return hr;
  ComputeFarMargins(*paper);

  // The device ticket name is optional: missing or empty, it is empty.
  CSysString name;
  hr = ticket.GetScoredPropertyValue(kPaperSizeFeature, kDeviceTicketNameProperty, name.Out());
  if (SUCCEEDED(hr)) {
    hr = SplitDeviceTicketName(ticket, name, *paper);
    // An empty property value succeeds in the read but is rejected by classification; that is
    // taken as no name. ticketNameKind then keeps its previous value.
    if (hr == E_INVALIDARG) {
      name.Reset();
      hr = S_OK;
    }
  } else if (hr == kTicketNotFound) {
    // A missing property counts as success as well. Any other failure is returned before
    // deviceTicketName changes.
    hr = S_OK;
  }
  if (FAILED(hr)) return hr;
  paper->deviceTicketName = std::move(name);

  return ticket.GetFeatureOption(kPaperSizeFeature, paper->optionName.Out());
}

HRESULT ReadOutputPaperSize(CTicketDocument& ticket, PaperSize* paper) {
  if (!paper) return E_POINTER;
  HRESULT hr = ticket.GetFeatureOption(kOutputPaperSizeFeature, paper->optionName.Out());
  if (FAILED(hr)) return hr;

  CSysString name;
  hr = ticket.GetScoredPropertyValue(kOutputPaperSizeFeature, kDeviceTicketNameProperty, name.Out());
  // An empty or missing name sets S_FALSE. That value is never returned, because the size read
  // below overwrites hr.
  if (SUCCEEDED(hr) && !name.IsEmpty()) {
    hr = SplitDeviceTicketName(ticket, name, *paper);
  } else if (SUCCEEDED(hr) || hr == kTicketNotFound) {
    name.Reset();
    hr = S_FALSE;
  }
  if (FAILED(hr)) return hr;
  paper->deviceTicketName = std::move(name);

  hr = ReadSizes(ticket, kOutputPaperKeywords, *paper);
  // The far margins are derived only when all eight sizes were read.
  if (SUCCEEDED(hr)) ComputeFarMargins(*paper);
  return hr;
}

HRESULT CopyPaperSize(const PaperSize& from, PaperSize* to) {
  using P = PaperSize;
  // Every LONG field is listed here, ticketNameKind included. CopySettings duplicates both strings
  // before it touches the target.
  static constexpr LONG P::*kNumbers[] = {
      &P::ticketNameKind, &P::width, &P::height, &P::widthDot, &P::heightDot, &P::printableWidthDot,
      &P::printableHeightDot, &P::marginDotX, &P::marginDotY, &P::marginDotRight, &P::marginDotBottom};
  static constexpr CSysString P::*kStrings[] = {&P::optionName, &P::deviceTicketName};
  return CopySettings(from, to, kNumbers, kStrings);
}

HRESULT ReadPaperSettings(CTicketDocument& ticket, PaperSettings* settings) {
  if (!settings) return E_POINTER;
  HRESULT hr = ReadPaperSize(ticket, &settings->paper);
  if (FAILED(hr)) return hr;
  // The output result is kept rather than returned at once, so the flags below are set even when
  // the output block failed.
  const HRESULT output = ReadOutputPaperSize(ticket, &settings->outputPaper);

  const bool usePaperSize = WideEquals(settings->outputPaper.optionName.Text(), kUsePaperSizeOption);
  const bool paperSizeTwice = WideEquals(settings->outputPaper.optionName.Text(), kPaperSizeTwiceOption);
  settings->usePaperSize = usePaperSize ? 1 : 0;
  settings->paperSizeTwice = paperSizeTwice ? 1 : 0;
  if (!usePaperSize && !paperSizeTwice) return output;

  // The device prints on the layout sheet: the output block is that sheet.
  hr = CopyPaperSize(settings->paper, &settings->outputPaper);
  if (FAILED(hr)) return hr;
  // Printing the layout sheet twice needs no output sizes of its own.
  if (paperSizeTwice && output == kTicketNotFound) return S_OK;
  return output;
}
