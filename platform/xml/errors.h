#pragma once
// Failure codes of the XML services.

#include "platform/com/hresult.h"

// A document that is not well-formed XML, not namespace-well-formed, or not
// allowed (an external entity, entity expansion beyond the parser's bounds,
// a document type declaration where none is allowed). The DOM reports it as
// the parse error's code; the event reader returns it from parse.
inline constexpr HRESULT XML_E_PARSE = MakeHResult(0xA00C0001u);
