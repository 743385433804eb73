#pragma once
// WatermarkSettings and its reader: the private keyword family
// "PageQXdmWatermark" of a page's effective ticket, read into one record that
// the watermark model turns into a watermark.

#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/printticket/ticket_document.h"

// Fields in this order. The integer initialisers are the values a caller
// starts the reader with; InitWatermarkSettings also sets the strings. The
// reader overwrites only the fields it reads.
struct WatermarkSettings {
  LONG enabled = 1;        // 1 when the watermark feature's option is "ON"
  LONG positionX = 0;      // horizontal position value
  LONG positionY = 0;      // vertical position value
  LONG transparency = 0;   // percent; 0 when transparency is off
  LONG angle = 0;          // rotation value
  LONG fontSize = 12;      // points
  CSysString text;         // the watermark text
  CSysString fontName;     // font face name
  LONG fontStyle = 0;      // 0 Regular, 1 Italic, 2 Bold, 3 BoldItalic
  LONG colorMode = 0;      // 0: color holds the text colour; 1: density a grey
  CSysString color;        // "#RRGGBB", upper-case hexadecimal
  LONG density = 100;      // percent
  LONG frame = 0;          // 0 none, 1 circle, 2 square
  LONG firstPageOnly = 0;  // 1 when the first-page-only option is "ON"
  LONG repeat = 0;         // 1 when the repeat option is "ON"
};

// Gives every field its starting value, the strings included: text
// "Undefined", fontName "Arial", color "#FFFFFF". E_OUTOFMEMORY leaves the
// record as it was.
HRESULT InitWatermarkSettings(WatermarkSettings* settings);

// A deep copy (strings duplicated, the old ones freed). E_OUTOFMEMORY leaves
// the target as it was.
HRESULT CopyWatermarkSettings(const WatermarkSettings& from, WatermarkSettings* to);

// Reads the whole family. S_OK, or the first failure met:
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for a keyword the ticket lacks, E_FAIL
// for a frame type other than "Circle"/"Square", a colour component outside
// 0..255 or a record whose enabled, colorMode or fontStyle is out of range
// after reading. An option other than "ON" for the feature itself gives S_OK
// with enabled 0 and nothing else read. A failed reading leaves the record
// partly filled; the caller must not use it then.
//
// An empty watermark text fails the reading with
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND): there is nothing to draw, and this
// keeps the promise that a successful reading of an enabled watermark hands
// on a text.
HRESULT ReadWatermarkSettings(CTicketDocument& ticket, WatermarkSettings* settings);

// Whether the watermark feature selects "REMOVE": the page's earlier marks
// are to be taken out (ReadWatermarkSettings reads it as no watermark).
// S_OK; the failure of the query (HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when
// the ticket has no watermark feature), remove then left alone.
HRESULT ReadWatermarkRemoval(CTicketDocument& ticket, bool* remove);

// The steps of ReadWatermarkSettings, in its order; each fills only the
// fields it is given.
HRESULT ReadWatermarkLayout(CTicketDocument& ticket, LONG* positionX, LONG* positionY, LONG* angle,
                            CSysString* text, LONG* fontSize);
HRESULT ReadWatermarkPageFlags(CTicketDocument& ticket, LONG* firstPageOnly, LONG* repeat);
// The text colour, or else the density: the two stand in for each other.
HRESULT ReadWatermarkColor(CTicketDocument& ticket, CSysString* color, LONG* density, LONG* colorMode);
HRESULT ReadWatermarkTransparency(CTicketDocument& ticket, LONG* transparency);
HRESULT ReadWatermarkFrame(CTicketDocument& ticket, LONG* frame);
// An unknown style leaves fontStyle as it was.
HRESULT ReadWatermarkFontStyle(CTicketDocument& ticket, LONG* fontStyle);
