// SystemParametersInfoW: the icon-title font, the platform's default face
// for user-interface text.

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "platform/com/hresult.h"
#include "platform/gdi/face_names.h"
#include "platform/gdi/font_catalogue.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/wide_text.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr char kFaceSetting[] = "XPSWM_ICON_TITLE_FONT";
// 9 points at 96 pixels an inch, the size the platform gives icon titles.
constexpr LONG kIconTitleHeight = -12;

// The family fontconfig matches to "sans-serif"; none when no font matches.
std::optional<std::u16string> DefaultFace() {
  const std::shared_ptr<CFontCatalogue> catalogue = CFontCatalogue::Current();
  return catalogue->Config() ? catalogue->DefaultFamily() : std::nullopt;
}

// The icon-title face, or none with the last error set.
std::optional<std::u16string> IconTitleFace() {
  const char* setting = std::getenv(kFaceSetting);
  std::optional<std::u16string> face =
      setting && *setting ? std::optional<std::u16string>(Utf8ToUtf16(setting)) : DefaultFace();
  if (!face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  if (face->size() >= static_cast<std::size_t>(LF_FACESIZE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return face;
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni) {
  (void)winIni;
  if (action != SPI_GETICONTITLELOGFONT || uiParam != sizeof(LOGFONTW) || !pvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    const std::optional<std::u16string> face = IconTitleFace();
    if (!face) return FALSE;
    LOGFONTW logFont{};
    logFont.lfHeight = kIconTitleHeight;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = CLEARTYPE_QUALITY;
    logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    CopyTruncated(*face, logFont.lfFaceName, LF_FACESIZE);
    *static_cast<LOGFONTW*>(pvParam) = logFont;
    return TRUE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
