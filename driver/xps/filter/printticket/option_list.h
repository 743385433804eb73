#pragma once
// Looking an option name up in a fixed list of names, as the settings readers
// do for styles, frame types, orientations and resolutions.

#include <cstddef>

#include "driver/xps/filter/common/sys_string.h"

inline constexpr LONG kNotInList = -1;

// The position of the first entry equal to option (exact, case-sensitive),
// or kNotInList.
template <std::size_t N>
LONG PositionInList(LPCWSTR option, const LPCWSTR (&list)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (WideEquals(option, list[i])) return static_cast<LONG>(i);
  }
  return kNotInList;
}
