/*
 * Reads the system version through GetVersionExW, which needs the structure size filled in, then
 * tests the major version and the service-pack text.
 */
#include "driver/xps/filter/framework/os_version.h"

#include "platform/kernel/kernel.h"

static_assert(sizeof(OSVERSIONINFOW) == 276, "the version query checks the structure size");

bool IsVersion6NoServicePack() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return false;
  return info.dwMajorVersion >= 6 && info.szCSDVersion[0] == 0;
}
