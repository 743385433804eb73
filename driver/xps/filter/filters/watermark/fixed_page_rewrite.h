#pragma once
// RewriteFixedPage: a page's markup parsed by the platform's event reader
// into a CPageMarkupHandler, which writes it back into the page's write
// stream with the watermark's page markup before the end of FixedPage, and
// without the canvases of the page's earlier marks.

#include <string>

#include "driver/xps/filter/filters/watermark/earlier_marks.h"
#include "driver/xps/filter/filters/watermark/watermark.h"
#include "platform/pipeline/xps_parts.h"

// In order: the page's write stream, the handler over it, the reader with
// the handler, the page's current markup through a read-stream adapter; then
// the parse, whose result is the rewrite's. The write stream, once obtained,
// is closed whatever happens (also without content when a step before the
// parse failed); the reader and the read stream go before the handler.
//
// parseBegun tells the caller whether the parse was started: a failure
// before it leaves the page as it was (the caller may still send it); a
// failure of the parse or of a handler event leaves a page that must not be
// sent. When the markup does not parse, parseFault receives the reader's
// message with the fault's line and column (it is left alone otherwise).
// watermark may be null (nothing is added) and so may earlierMarks (nothing
// is dropped). After a successful parse, the earlier marks whose canvases
// were dropped are detached from the page (CEarlierMarks::Forget); its
// failure is the rewrite's.
// Never throws.
HRESULT RewriteFixedPage(IFixedPage* page, CWatermark* watermark, const CEarlierMarks* earlierMarks,
                         bool* parseBegun, std::u16string* parseFault);
