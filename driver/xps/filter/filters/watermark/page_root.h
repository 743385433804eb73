#pragma once
// ReadPageRoot: what a fixed page's root element says about the whole page.
// The page's mark and its parts are made before the page is rewritten, so
// the page's markup is read this far ahead, through a stream of its own, up
// to the root's start tag and no further:
// - the namespace the page is written in: an OpenXPS page gets its mark's
//   dictionary in the OpenXPS namespaces;
// - the language it declares (xml:lang), which decides among the regional
//   variants of a script when the mark's font is chosen by fallback.

#include <string>

#include "platform/pipeline/xps_parts.h"

struct PageRoot {
  std::u16string namespaceUri;  // empty when the root is in none
  std::u16string language;      // the root's xml:lang as written; empty when it has none
};

// S_OK with what the root says. The reader's failure when the markup breaks
// off or is not well-formed before the root's start tag (the rewrite then
// reports the fault in full); the failure of opening the page's content;
// E_POINTER. root is left empty on failure. Never throws.
HRESULT ReadPageRoot(IFixedPage* page, PageRoot* root);
