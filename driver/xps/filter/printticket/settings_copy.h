#pragma once
// CopySettings: the deep copy of a settings record whose fields are numbers
// and owned strings, each record naming its fields in two lists. Every
// string is duplicated before the target changes, so running out of memory
// leaves the target as it was.

#include <cstddef>
#include <utility>

#include "driver/xps/filter/common/sys_string.h"

template <typename Record, std::size_t NumberCount, std::size_t StringCount>
HRESULT CopySettings(const Record& from, Record* to, LONG Record::*const (&numbers)[NumberCount],
                     CSysString Record::*const (&strings)[StringCount]) {
  if (!to) return E_POINTER;
  if (&from == to) return S_OK;
  CSysString copies[StringCount];
  for (std::size_t i = 0; i < StringCount; ++i) {
    const HRESULT hr = copies[i].AssignCopy((from.*strings[i]).Get());
    if (FAILED(hr)) return hr;
  }
  for (LONG Record::*number : numbers) to->*number = from.*number;
  for (std::size_t i = 0; i < StringCount; ++i) to->*strings[i] = std::move(copies[i]);
  return S_OK;
}
