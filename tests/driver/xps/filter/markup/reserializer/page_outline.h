#pragma once
// ReadPageOutline: what a page means to a consumer, independent of how it
// is written: its elements in document order, each with its qualified name
// and its attributes (declarations included) as name and decoded value, and
// its end. Text, comments, processing instructions and the declaration do not
// count. Two pages with equal outlines carry the same markup, so comparing
// the outline of a rewritten page with its source shows whether the
// re-serialiser kept every name and value.
//
// The page is read with the platform's event reader, which needs a COM
// apartment on the calling thread.

#include <string>
#include <vector>

#include "platform/com/hresult.h"

struct PageOutline {
  HRESULT result = E_FAIL;  // the reader's verdict; the lines are only meaningful on S_OK
  // "<name a=\"value\" b=\"value\">" (values in UTF-8, unescaped, each
  // character as it was decoded) and "</name>".
  std::vector<std::string> lines;
};

PageOutline ReadPageOutline(const std::string& page);
