/*
 * Points fontconfig at the test configuration through the environment, and joins file names onto
 * the test font directory.
 */
#include "tests/fonts/hermetic_fonts.h"

#include <cstdlib>

namespace hermetic_fonts {

void UseHermeticFonts() {
  setenv("FONTCONFIG_FILE", XPSWM_TEST_FONTCONFIG, 1);
  unsetenv("XPSWM_ICON_TITLE_FONT");
}

std::string FontFile(const std::string& fileName) { return std::string(XPSWM_TEST_FONT_DIR) + "/" + fileName; }

}  // namespace hermetic_fonts
