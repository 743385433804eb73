#pragma once
// The parse error object a document hands out: a snapshot of how its last
// load ended.

#include "platform/xml/dom.h"
#include "platform/xml/parser.h"

namespace xmlsvc {

HRESULT CreateParseError(const ParseFailure& failure, IXMLDOMParseError** error);

}  // namespace xmlsvc
