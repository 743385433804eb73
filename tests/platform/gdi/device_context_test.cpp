// The display context, and the selection and deletion of fonts in it.

#include <gtest/gtest.h>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

struct DriverCase {
  const char* name;
  const WCHAR* driver;
  const WCHAR* device;
  // Whether a context should come back for this driver and device.
  bool created;
};

TEST(DeviceContextTest, OnlyTheDisplayDriverMakesAContext) {
  // The driver name is matched without regard to case, and the device must be null or empty. Every
  // other case is expected to fail with ERROR_INVALID_PRINTER_NAME.
  const DriverCase cases[] = {
      {"display", u"DISPLAY", nullptr, true},
      {"display in lower case", u"display", nullptr, true},
      {"display with empty device", u"DISPLAY", u"", true},
      {"a printer driver", u"WINSPOOL", nullptr, false},
      {"display with a suffix", u"DISPLAYS", nullptr, false},
      {"empty driver", u"", nullptr, false},
      {"no driver", nullptr, nullptr, false},
      {"display with a device", u"DISPLAY", u"\\\\.\\DISPLAY1", false},
  };
  for (const DriverCase& test : cases) {
    // Reset, so the check below sees the error of this call and not of an earlier one.
    SetLastError(ERROR_SUCCESS);
    const HDC dc = CreateDCW(test.driver, test.device, nullptr, nullptr);
    EXPECT_EQ(dc != nullptr, test.created) << test.name;
    if (dc) {
      EXPECT_TRUE(DeleteDC(dc)) << test.name;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME) << test.name;
    }
  }
}

TEST(DeviceContextTest, DisplayHasNinetySixPixelsAnInch) {
  CTestDisplay display;
  EXPECT_EQ(GetDeviceCaps(display.Get(), LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(display.Get(), LOGPIXELSY), 96);
  // The display is expected to report 0 for HORZRES.
  EXPECT_EQ(GetDeviceCaps(display.Get(), 8 /* HORZRES */), 0);
}

TEST(DeviceContextTest, DeletedOrMadeUpHandlesAreRefused) {
  const HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  const HDC next = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // The new handle must differ from the deleted one, so the stale dc below is known not to name a
  // live context.
  EXPECT_NE(next, dc) << "a handle was handed out twice";

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A made-up value and null are refused as well.
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(0x1234)));
  EXPECT_FALSE(DeleteDC(nullptr));
  // A context is not a font, nor a font a context.
  EXPECT_FALSE(DeleteObject(next));
  const LOGFONTW request = FontRequest(hermetic_fonts::kDejaVuSans);
  const HFONT font = CreateFontIndirectW(&request);
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(font)));
  // A font passed as the context fails, and so does a context passed as the object to select; the
  // last failure sets ERROR_INVALID_HANDLE.
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(font), font), nullptr);
  EXPECT_EQ(SelectObject(next, next), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteDC(next));
}

TEST(DeviceContextTest, SelectionReturnsTheDisplacedFont) {
  CTestDisplay display;
  const LOGFONTW first = FontRequest(hermetic_fonts::kDejaVuSans);
  const LOGFONTW second = FontRequest(hermetic_fonts::kLiberationSans);
  const HFONT a = CreateFontIndirectW(&first);
  const HFONT b = CreateFontIndirectW(&second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  // SelectObject returns the font it displaced, so a, b, a gives null, then a, then b.
  EXPECT_EQ(SelectObject(display.Get(), a), nullptr) << "a new context has no font";
  EXPECT_EQ(SelectObject(display.Get(), b), a);
  EXPECT_EQ(SelectObject(display.Get(), a), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b)) << "deleted twice";
  EXPECT_EQ(SelectObject(display.Get(), b), nullptr) << "a deleted font was selected";
  // A null buffer of size 0 asks how big the metrics are, and a nonzero answer shows that a is
  // still selected.
  EXPECT_NE(GetOutlineTextMetricsW(display.Get(), 0, nullptr), 0u) << "the selection changed on a failed select";
  EXPECT_TRUE(DeleteObject(a));
}

TEST(DeviceContextTest, DeletingTheSelectedFontLeavesTheContextWithoutOne) {
  CTestDisplay display;
  const LOGFONTW request = FontRequest(hermetic_fonts::kDejaVuSans);
  const HFONT font = CreateFontIndirectW(&request);
  ASSERT_NE(font, nullptr);
  SelectObject(display.Get(), font);
  ASSERT_NE(GetOutlineTextMetricsW(display.Get(), 0, nullptr), 0u);

  EXPECT_TRUE(DeleteObject(font));
  SetLastError(ERROR_SUCCESS);
  // After its only font was deleted the context has none, so the metrics call gives 0 with
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetOutlineTextMetricsW(display.Get(), 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
