#pragma once
// The page orientation and the job's print resolution, read from the device's
// private keywords as positions in fixed lists.

#include "driver/xps/filter/printticket/ticket_document.h"

// Orientation: 0 "Landscape", 1 "Portrait"; callers start at Portrait.
inline constexpr LONG kOrientationLandscape = 0;
inline constexpr LONG kOrientationPortrait = 1;

// Resolution index: 0 is "600dpi", 1 is "1200dpi". Every dot value of the
// paper keywords is in dots of the job's resolution.
inline constexpr LONG kResolutionDotsPerInch[] = {600, 1200};

// Both read the option of their feature and store its position in the list;
// an option outside the list succeeds and leaves the value as it was. A
// failure to read the option is returned unchanged. E_FAIL when the value
// ends up outside 0 and 1 (only a caller's starting value can be).
HRESULT ReadResolution(CTicketDocument& ticket, LONG* index);
HRESULT ReadOrientation(CTicketDocument& ticket, LONG* orientation);
