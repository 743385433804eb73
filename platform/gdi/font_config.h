#pragma once
// Loading the fontconfig configuration this layer finds fonts in, owners for
// the fontconfig objects it makes, and readers of pattern properties.

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

struct FcConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;

// Loads the configuration of FONTCONFIG_FILE (the system's fonts.conf when
// unset) into a configuration of this layer's own, so that neither the
// process-wide current configuration nor fontconfig's fall-back (which
// would scan the machine's fonts) is ever used. Null when the file cannot
// be loaded: there are then no fonts. Which configuration is in force, and
// when it is loaded again, is the font catalogue's business
// (font_catalogue.h).
FcConfigPtr LoadFontConfiguration();

struct FcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FcFontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct FcObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDeleter>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcObjectSetDeleter>;

// The string value number index of a property, or empty when absent.
std::string PatternString(const FcPattern* pattern, const char* object, int index = 0);
// The integer value of a property, or fallback when absent or not an integer.
int PatternInteger(const FcPattern* pattern, const char* object, int fallback);
// The boolean value of a property, or fallback when absent.
bool PatternBool(const FcPattern* pattern, const char* object, bool fallback);
// True when the two names are equal without regard to case.
bool SameName(const std::string& a, const std::string& b);
