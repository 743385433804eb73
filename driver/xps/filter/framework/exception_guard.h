#pragma once
// GuardedCall lives in common/, where every layer can reach it; this name
// stays only for the page re-serialiser, which still includes it from here.
#include "driver/xps/filter/common/exception_guard.h"
