#pragma once
// The language the calling thread's fonts are being chosen for, as
// SetThreadTextLanguage (gdi.h) last set it.

#include <string>

// In the form fontconfig compares ("zh-hk", "ja"); empty when none is set.
const std::string& ThreadTextLanguage();
