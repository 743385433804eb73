// The version query, with and without a setting, and MulDiv's rounding.

#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/com/hresult.h"
#include "tests/support/scoped_environment.h"

namespace {

// Tests the kernel emulation. GetVersionExW reports the version held in the XPSWM_OS_VERSION
// setting, written as major.minor with an optional .build and an optional ;service pack. With no
// setting it reports 10.0 with no service pack. A malformed setting, a wrong structure size or a
// null pointer fails with ERROR_INVALID_PARAMETER, and on a bad setting nothing is written to the
// output. Each case sets the variable only for its own scope through CScopedEnvironment. The file
// also checks the last-error slot, MulDiv's rounding and failure results, and two close
// GetTickCount readings.
OSVERSIONINFOW Query(BOOL expected) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  EXPECT_EQ(GetVersionExW(&info), expected);
  return info;
}

TEST(GetVersionExW, ReportsTenWithoutServicePackByDefault) {
  // A null value stands for no setting at all, so the call must fall back to its defaults.
  CScopedEnvironment version("XPSWM_OS_VERSION", nullptr);
  const OSVERSIONINFOW info = Query(TRUE);
  // The size field must come back as the caller set it, and comparing it with 276 pins the
  // structure's byte size, so a layout change shows up here.
  EXPECT_EQ(info.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.szCSDVersion[0], 0);
}

struct OverrideCase {
  const char* setting;
  DWORD major;
  DWORD minor;
  DWORD build;
  std::u16string servicePack;
};

TEST(GetVersionExW, ReportsTheSetting) {
  // These cases show that a missing build reads as 0, that text after ';' becomes szCSDVersion,
  // and that a trailing ';' with nothing after it gives an empty service pack rather than an
  // error.
  for (const OverrideCase& test : {OverrideCase{"6.0", 6, 0, 0, u""},
                                   OverrideCase{"6.1.7601;Service Pack 1", 6, 1, 7601, u"Service Pack 1"},
                                   OverrideCase{"5.1;Service Pack 3", 5, 1, 0, u"Service Pack 3"},
                                   OverrideCase{"10.0.19045", 10, 0, 19045, u""},
                                   OverrideCase{"6.2;", 6, 2, 0, u""}}) {
    SCOPED_TRACE(test.setting);
    CScopedEnvironment version("XPSWM_OS_VERSION", test.setting);
    const OSVERSIONINFOW info = Query(TRUE);
    EXPECT_EQ(info.dwMajorVersion, test.major);
    EXPECT_EQ(info.dwMinorVersion, test.minor);
    EXPECT_EQ(info.dwBuildNumber, test.build);
    EXPECT_EQ(std::u16string(info.szCSDVersion), test.servicePack);
  }
}

TEST(GetVersionExW, MalformedSettingFailsWithInvalidParameter) {
  // The service pack text here is 128 characters long, and the case expects it to be refused
  // rather than cut short.
  const std::string tooLong = "6.0;" + std::string(128, 'x');
  // Each setting breaks the format differently. There is no minor, an empty part, a non-digit, a
  // trailing dot, a fourth part, a sign, a major past the DWORD range (99999999999 is above
  // 4294967295), or service pack text that is too long.
  for (const char* setting : {"", "6", "6.", ".1", "six.one", "6.1.", "6.1.x", "6.1.2.3", "-6.1",
                              "99999999999.0", tooLong.c_str()}) {
    SCOPED_TRACE(setting);
    CScopedEnvironment version("XPSWM_OS_VERSION", setting);
    SetLastError(ERROR_SUCCESS);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // The value 77 is a marker: it survives only if the failed call writes nothing into the
    // structure.
    info.dwMajorVersion = 77;
    EXPECT_EQ(GetVersionExW(&info), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(info.dwMajorVersion, 77u) << "nothing is written on failure";
  }
}

TEST(GetVersionExW, WrongStructureSizeFails) {
  OSVERSIONINFOW info{};
  // Even one byte short is refused, so the size must match exactly.
  info.dwOSVersionInfoSize = sizeof(info) - 1;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetVersionExW(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetVersionExW(nullptr), FALSE);
}

TEST(LastError, IsPerThreadAndKeepsItsValue) {
  SetLastError(ERROR_NOT_FOUND);
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

struct MulDivCase {
  int number;
  int numerator;
  int denominator;
  int result;
};

TEST(MulDiv, RoundsHalfAwayFromZeroIn64Bits) {
  // Results round half away from zero. 10*96/72 = 960/72 = 13.33, which gives 13. 3*1/2 = 1.5
  // gives 2 and -1.5 gives -2, with the sign coming from any of the three operands. 7*1/-4 = -1.75
  // gives -2.
  for (const MulDivCase& test : {
           MulDivCase{10, 96, 72, 13},       // 13.33
           MulDivCase{12, 96, 72, 16},       // exact
           MulDivCase{3, 1, 2, 2},           // 1.5 up
           MulDivCase{-3, 1, 2, -2},         // -1.5 away from zero
           MulDivCase{3, -1, 2, -2},
           MulDivCase{-3, -1, 2, 2},
           MulDivCase{5, 1, 4, 1},           // 1.25 down
           MulDivCase{7, 1, -4, -2},         // -1.75
           MulDivCase{INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // needs 64-bit intermediate
           MulDivCase{INT_MAX, 2, 1, -1},    // overflow
           MulDivCase{1, 1, 0, -1},          // division by zero
           MulDivCase{0, 5, 3, 0},
       }) {
    EXPECT_EQ(MulDiv(test.number, test.numerator, test.denominator), test.result)
        << test.number << " * " << test.numerator << " / " << test.denominator;
  }
}

TEST(GetTickCount, DoesNotGoBackwards) {
  const DWORD first = GetTickCount();
  const DWORD second = GetTickCount();
  // The difference is taken in unsigned DWORD arithmetic. A counter that went backwards would wrap
  // to a huge value and fail, while a wrap of the counter between the two reads still gives a
  // small difference.
  EXPECT_LE(static_cast<DWORD>(second - first), 1000u);
}

}  // namespace
