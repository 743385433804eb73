#pragma once
// The hermetic test fonts: a fontconfig configuration that lists only known
// fonts, copied from Debian font packages or derived from them at build time
// (tests/fonts/HermeticFonts.cmake), so that results do not depend on the
// fonts a machine has. A test target joins with
// xpswm_use_hermetic_fonts(target), which makes UseHermeticFonts run before
// main.

#include <string>

namespace hermetic_fonts {

// Points fontconfig at the test configuration (FONTCONFIG_FILE) and clears
// the platform's font settings (XPSWM_ICON_TITLE_FONT). Must run before the
// first fontconfig call of the process, which loads the configuration.
void UseHermeticFonts();

// The path of a file of the set, by file name.
std::string FontFile(const std::string& fileName);

// Families of the set. The default face ("sans-serif", and the icon-title
// face) is DejaVu Sans, which has Regular and Bold faces and covers Latin,
// Greek, Cyrillic, Hebrew and Arabic.
inline constexpr char16_t kDejaVuSans[] = u"DejaVu Sans";
// Regular, Bold, Italic and Bold Italic; Latin, Greek, Cyrillic.
inline constexpr char16_t kLiberationSans[] = u"Liberation Sans";
// Latin, Greek, Cyrillic, with the standard ligatures (fi).
inline constexpr char16_t kNotoSans[] = u"Noto Sans";
// One script each, without Latin letters.
inline constexpr char16_t kNotoSansArabic[] = u"Noto Sans Arabic";
inline constexpr char16_t kNotoSansHebrew[] = u"Noto Sans Hebrew";
inline constexpr char16_t kNotoSansDevanagari[] = u"Noto Sans Devanagari";

// Derived faces. A copy of DejaVu Sans whose licence forbids embedding
// (OS/2 fsType 0x0002).
inline constexpr char16_t kRestricted[] = u"XPSWM Restricted";
// A copy of Liberation Sans Regular whose licence forbids subsetting
// (fsType 0x0100).
inline constexpr char16_t kNoSubset[] = u"XPSWM No Subset";
// A family of one regular face (DejaVu Serif), and one of one bold face
// (DejaVu Serif Bold).
inline constexpr char16_t kRegularOnly[] = u"XPSWM Regular Only";
inline constexpr char16_t kBoldOnly[] = u"XPSWM Bold Only";
// A copy of DejaVu Sans named as a vertical-writing face, which the
// configuration gives the language ja alone.
inline constexpr char16_t kVertical[] = u"@XPSWM Vertical";
// The two members of the collection file kCollectionFile: Liberation Serif
// Regular and Liberation Mono Regular.
inline constexpr char16_t kCollectionA[] = u"XPSWM Collection A";
inline constexpr char16_t kCollectionB[] = u"XPSWM Collection B";
inline constexpr char kCollectionFile[] = "xpswm-collection.ttc";

// Faces made with fontTools. Two Han faces of the same few characters
// (kHanText, space and nothing else) that the configuration gives the
// languages of different regions: zh-cn and zh-sg; zh-hk, zh-mo and zh-tw.
inline constexpr char16_t kHanSimplified[] = u"XPSWM Han SC";
inline constexpr char16_t kHanTraditional[] = u"XPSWM Han TC";
inline constexpr char16_t kHanText[] = u"草稿機密";
// Latin capitals as colour pictures (sbix), without outlines: fontconfig
// calls it scalable, but no request can realise it.
inline constexpr char16_t kColourBitmap[] = u"XPSWM Colour Bitmap";

}  // namespace hermetic_fonts
