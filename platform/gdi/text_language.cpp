// SetThreadTextLanguage, and the tags it takes in fontconfig's form.

#include "platform/gdi/text_language.h"

#include <fontconfig/fontconfig.h>

#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"

namespace {

// The longest tag taken: far beyond any real one, short enough to stay cheap.
constexpr std::size_t kMaxTagLength = 64;

thread_local std::string g_textLanguage;

bool IsAsciiLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }
bool IsAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

char Lower(char16_t unit) {
  return static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit);
}

// The subtags of a tag, lower-cased, up to a locale's encoding or modifier
// ("zh_TW.UTF-8@x"); none when a subtag holds anything but ASCII letters and
// digits or the tag is too long.
std::optional<std::vector<std::string>> Subtags(std::u16string_view tag) {
  if (tag.size() > kMaxTagLength) return std::nullopt;
  std::vector<std::string> subtags(1);
  for (const char16_t unit : tag) {
    if (unit == u'.' || unit == u'@') break;
    if (unit == u'-' || unit == u'_') {
      subtags.emplace_back();
    } else if (IsAsciiLetter(unit) || IsAsciiDigit(unit)) {
      subtags.back() += Lower(unit);
    } else {
      return std::nullopt;
    }
  }
  return subtags;
}

bool IsKnownLanguage(const std::string& language) {
  FcStrSet* known = FcGetLangs();
  if (!known) throw std::bad_alloc();
  const bool member = FcStrSetMember(known, reinterpret_cast<const FcChar8*>(language.c_str())) != FcFalse;
  FcStrSetDestroy(known);
  return member;
}

// A language tag as xml:lang carries it (BCP 47: "zh-Hant-HK"; a locale
// name such as "zh_CN.UTF-8" is taken too) in fontconfig's form: the
// language in lower case, then the region when fontconfig knows that pair.
// A script alone names the region whose writing it is for Chinese (Hans
// zh-cn, Hant zh-tw), since fontconfig tells the two apart by region only.
// None for a tag without a language of two or three letters. Throws
// std::bad_alloc.
std::optional<std::string> FontconfigLanguage(std::u16string_view tag) {
  const std::optional<std::vector<std::string>> subtags = Subtags(tag);
  if (!subtags) return std::nullopt;
  const std::string& language = subtags->front();
  if (language.size() < 2 || language.size() > 3) return std::nullopt;
  for (const char c : language) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  std::string region;
  std::string script;
  for (std::size_t i = 1; i < subtags->size(); ++i) {
    const std::string& subtag = (*subtags)[i];
    const bool numeric = !subtag.empty() && subtag[0] >= '0' && subtag[0] <= '9';
    if (region.empty() && (subtag.size() == 2 || (subtag.size() == 3 && numeric))) region = subtag;
    if (script.empty() && subtag.size() == 4 && !numeric) script = subtag;
  }
  if (region.empty() && language == "zh") {
    if (script == "hans") region = "cn";
    if (script == "hant") region = "tw";
  }
  if (!region.empty() && IsKnownLanguage(language + "-" + region)) return language + "-" + region;
  return language;
}

}  // namespace

const std::string& ThreadTextLanguage() { return g_textLanguage; }

BOOL SetThreadTextLanguage(LPCWSTR language) {
  if (!language || !*language) {
    g_textLanguage.clear();
    return TRUE;
  }
  try {
    const std::optional<std::string> converted = FontconfigLanguage(language);
    if (!converted) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    g_textLanguage = *converted;
    return TRUE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
