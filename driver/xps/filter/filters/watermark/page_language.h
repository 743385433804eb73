#pragma once
// ReadPageLanguage: the language a fixed page declares for its content, the
// xml:lang of its root element, which decides among the regional variants
// of a script when the watermark's font is chosen by fallback.
//
// The page's markup is read through a stream of its own, only as far as the
// root's start tag: the page is rewritten later from a fresh stream, and the
// watermark, which the rewrite inserts, must be built before.

#include <string>

#include "platform/pipeline/xps_parts.h"

// language receives the root element's xml:lang as written, or is emptied
// when the root has none or the markup cannot be read as far as the root's
// start tag (the rewrite reports such a page's fault in its own words).
// E_POINTER for a null argument; E_OUTOFMEMORY. Never throws.
HRESULT ReadPageLanguage(IFixedPage* page, std::u16string* language);
