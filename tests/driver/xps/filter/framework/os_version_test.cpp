// Which systems end a failed job by deleting it.

#include "driver/xps/filter/framework/os_version.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"

namespace {

struct Case {
  const char* version;  // null: not set, the platform's own 10.0
  bool holds;
};

TEST(IsVersion6NoServicePack, HoldsFromVersionSixWithoutServicePack) {
  for (const Case& test : {Case{nullptr, true}, Case{"6.0", true}, Case{"6.3.9600", true}, Case{"10.0", true},
                           Case{"5.2", false}, Case{"6.1;Service Pack 1", false}, Case{"10.0;x", false},
                           Case{"", false}, Case{"6", false}}) {
    CScopedEnvironment version("XPSWM_OS_VERSION", test.version);
    EXPECT_EQ(IsVersion6NoServicePack(), test.holds) << (test.version ? test.version : "(unset)");
  }
}

}  // namespace
