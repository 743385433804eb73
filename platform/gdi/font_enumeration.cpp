// EnumFontFamiliesExW: the installed faces of one family, or one entry for
// every family in the order of the thread's language, from the font
// catalogue's list of the configuration's fonts.

#include <memory>
#include <new>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/face_names.h"
#include "platform/gdi/font_catalogue.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/text_language.h"
#include "platform/kernel/kernel.h"

int EnumFontFamiliesExW(HDC dc, const LOGFONTW* logFont, FONTENUMPROCW callback, LPARAM parameter, DWORD flags) {
  if (!IsDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (flags != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::optional<std::u16string> family = logFont ? FaceNameOf(logFont->lfFaceName) : std::nullopt;
  if (!family || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<CFontCatalogue> catalogue;
  std::shared_ptr<const std::vector<const FaceEntry*>> order;
  const std::vector<const FaceEntry*>* entries = nullptr;
  try {
    catalogue = CFontCatalogue::Current();
    if (catalogue->Config() && family->empty()) {
      order = catalogue->FamilyOrder(ThreadTextLanguage());
      entries = order.get();
    } else if (catalogue->Config()) {
      entries = &catalogue->Faces().FacesOf(*family);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (!entries) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The callback runs with no lock held: it may call back into this layer.
  int result = 1;
  // The entries belong to the catalogue (the order to the caller too),
  // which stays alive until the end.
  for (const FaceEntry* entry : *entries) {
    result = callback(&entry->names.elfLogFont, &entry->metrics, entry->fontType, parameter);
    if (result == 0) break;
  }
  return result;
}
