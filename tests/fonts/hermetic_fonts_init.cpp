// Compiled into every test executable that uses the hermetic fonts: points
// fontconfig at them while the executable starts, before any test (or any
// static object of a test) can make the first fontconfig call.

#include "tests/fonts/hermetic_fonts.h"

namespace {

const bool kHermeticFonts = (hermetic_fonts::UseHermeticFonts(), true);

}  // namespace
