// Graphics over a display context, and string formats.

#include <new>

#include "platform/com/hresult.h"
#include "platform/gdi/object_table.h"
#include "platform/gdiplus/objects.h"
#include "platform/kernel/kernel.h"

namespace {

// One instance for the whole process, handed out by address to every caller; shared marks it
// read-only and never freed.
GpStringFormat g_genericTypographic{
    StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip, true};

}  // namespace

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  if (!IsDeviceContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Win32Error;
  }
  *graphics = new (std::nothrow) GpGraphics{dc};
  return *graphics ? Ok : OutOfMemory;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!format) return InvalidParameter;
  *format = &g_genericTypographic;
  return Ok;
}

GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  if (!GdiplusIsStarted()) return GdiplusNotInitialized;
  if (!format || !clone) return InvalidParameter;
  *clone = new (std::nothrow) GpStringFormat{format->flags, false};
  return *clone ? Ok : OutOfMemory;
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
  if (!format || !flags) return InvalidParameter;
  *flags = format->flags;
  return Ok;
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
  // Rejects the generic format, so changes to it cannot reach the other callers that hold it.
  if (!format || format->shared) return InvalidParameter;
  format->flags = flags;
  return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
  if (!format) return InvalidParameter;
  // Deleting the shared format still returns Ok, so callers can delete every format the same way.
  if (!format->shared) delete format;
  return Ok;
}
