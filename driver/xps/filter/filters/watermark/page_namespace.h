#pragma once
// ReadPageNamespace: the namespace of a fixed page's page element, which the
// page's mark is written in (an OpenXPS page gets an OpenXPS dictionary).
// The mark's parts are written before the page is rewritten, so the page's
// markup is read this far ahead: up to its first start tag, no further.

#include <string>

#include "platform/pipeline/xps_parts.h"

// S_OK with the namespace URI of page's first element (empty when it is in
// none). The reader's failure when the markup breaks off or is not
// well-formed before that element (the rewrite then reports the fault in
// full); the failure of opening the page's content. Never throws.
HRESULT ReadPageNamespace(IFixedPage* page, std::u16string* pageNamespace);
