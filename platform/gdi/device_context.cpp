// The display context and the selection and deletion of the objects in it.

#include <new>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/kernel/kernel.h"

namespace {

// The display this layer stands in for has the resolution the platform
// reports for a standard display.
constexpr int kPixelsPerInch = 96;

// Compares driver with DISPLAY, upper-casing only ASCII a to z; a longer name fails the length
// check before indexing past the view, so "display" matches and "DISPLAYS" fails at index 7.
bool IsDisplayDriver(LPCWSTR driver) {
  constexpr std::u16string_view kDisplay = u"DISPLAY";
  if (!driver) return false;
  std::size_t at = 0;
  for (; driver[at] != 0; ++at) {
    if (at == kDisplay.size()) return false;
    char16_t unit = driver[at];
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (unit != kDisplay[at]) return false;
  }
  return at == kDisplay.size();
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode) {
  (void)mode;
  // Only the display context is made: any non-empty device or output is refused, even with the
  // DISPLAY driver, while empty strings count as none.
  if (!IsDisplayDriver(driver) || (device && *device) || (output && *output)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  try {
    return AddDeviceContext();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DeleteDC(HDC dc) {
  if (!RemoveDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!IsDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Only the logical resolution is answered; every other index gives 0 without setting an error.
  return index == LOGPIXELSX || index == LOGPIXELSY ? kPixelsPerInch : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  HGDIOBJ previous = nullptr;
  // SelectFont reports the prior selection through previous; any refusal is given as an invalid
  // handle.
  if (!SelectFont(dc, object, previous)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!RemoveFont(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
