#pragma once
// The paper geometry of a page in device dots, read from the device's private
// paper-size keywords: the sheet the job is laid out on and the sheet the
// device prints on.

#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/printticket/ticket_document.h"

// One paper-size block. The initialisers are the values a caller starts the
// readers with: an A4 sheet (sizes in hundredths of a millimetre) at 600 dots
// per inch with margins of 100 dots.
struct PaperSize {
  CSysString optionName;                    // the selected option, devmode prefix removed
  LONG ticketNameKind = NsKeywords;         // TicketNamespaceKind of deviceTicketName's prefix
  CSysString deviceTicketName;              // the device's name of the size, prefix removed;
                                            // null (empty) when the ticket has none
  LONG width = 21000;                       // as the ticket gives it
  LONG height = 29700;
  LONG widthDot = 4960;
  LONG heightDot = 7015;
  LONG printableWidthDot = 4760;
  LONG printableHeightDot = 6815;
  LONG marginDotX = 100;                    // left
  LONG marginDotY = 100;                    // top
  LONG marginDotRight = 100;                // widthDot - marginDotX - printableWidthDot
  LONG marginDotBottom = 100;               // heightDot - marginDotY - printableHeightDot
};

struct PaperSettings {
  PaperSize paper;        // from "PageQXdmPaperSize"
  PaperSize outputPaper;  // from "PageQXdmOutputPaperSize"
  LONG usePaperSize = 0;    // 1 when the output option is "UsePaperSize"
  LONG paperSizeTwice = 0;  // 1 when the output option is "PaperSizeTwice"
};

// Both blocks and the two flags. With the output option "UsePaperSize" or
// "PaperSizeTwice" the output block becomes a copy of the paper block (its
// option name included) and only the flags tell the two apart; with
// "PaperSizeTwice" a missing output size value is forgiven. A failure of the
// paper block is returned before anything else is touched; a failure of the
// output block still sets the flags.
HRESULT ReadPaperSettings(CTicketDocument& ticket, PaperSettings* settings);

// The eight sizes (the first failure is returned at once), the device ticket
// name (optional), then the option name, whose result is returned.
HRESULT ReadPaperSize(CTicketDocument& ticket, PaperSize* paper);
// The option name first (a failure is returned at once), then the device
// ticket name, then the eight sizes up to the first failure; the result of
// the last read is returned.
HRESULT ReadOutputPaperSize(CTicketDocument& ticket, PaperSize* paper);

// Copies every field (strings duplicated, the old ones freed). E_OUTOFMEMORY
// leaves the target as it was.
HRESULT CopyPaperSize(const PaperSize& from, PaperSize* to);
