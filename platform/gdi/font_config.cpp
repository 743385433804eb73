#include "platform/gdi/font_config.h"

FcConfigPtr LoadFontConfiguration() {
  FcConfigPtr config(FcConfigCreate());
  if (!config) return nullptr;
  // A null file name makes fontconfig read FONTCONFIG_FILE, or its default
  // file when that is unset; complain so a missing file fails the load.
  if (!FcConfigParseAndLoad(config.get(), nullptr, FcTrue) || !FcConfigBuildFonts(config.get())) return nullptr;
  return config;
}

std::string PatternString(const FcPattern* pattern, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

int PatternInteger(const FcPattern* pattern, const char* object, int fallback) {
  int value = 0;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool PatternBool(const FcPattern* pattern, const char* object, bool fallback) {
  FcBool value = FcFalse;
  return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch ? value != FcFalse : fallback;
}

bool SameName(const std::string& a, const std::string& b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                            reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}
