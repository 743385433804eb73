#pragma once
// The language the calling thread's fonts are being chosen for
// (SetThreadTextLanguage), and its form as a fontconfig language.

#include <optional>
#include <string>
#include <string_view>

// The thread's language as SetThreadTextLanguage last set it, in the form
// fontconfig compares ("zh-hk", "ja"); empty when none is set.
const std::string& ThreadTextLanguage();

// A language tag as xml:lang carries it (BCP 47: "zh-Hant-HK",
// "zh_CN.UTF-8" is taken too) in fontconfig's form: the language in lower
// case, then the region when fontconfig knows that pair. A script alone
// names the region whose writing it is for Chinese (Hans zh-cn, Hant
// zh-tw), since fontconfig tells the two apart by region only. None for a
// tag without a language of two or three letters.
std::optional<std::string> FontconfigLanguage(std::u16string_view tag);
