// Job control goes to the printer behind the handle, as the impersonated user.

#include "platform/spooler/spooler.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/hresult.h"
#include "platform/kernel/kernel.h"
#include "tests/support/fake_spooler_printer.h"

namespace {

// Tests SetJobW, which checks its arguments and then passes the job id and command, together with
// the calling thread's impersonated user, to the printer behind the handle. CFakeSpoolerPrinter
// records every control it receives and can be told to refuse with a given error. Impersonation is
// started by ImpersonateLoggedOnUser, read back by GetImpersonatedUser and ended by RevertToSelf.
// Here the address of a local int serves as the token.
TEST(SetJobW, ForwardsTheCommandWithTheImpersonatedUser) {
  CFakeSpoolerPrinter printer;
  int token = 0;
  ASSERT_EQ(ImpersonateLoggedOnUser(&token), TRUE);
  EXPECT_EQ(GetImpersonatedUser(), &token);
  EXPECT_EQ(SetJobW(printer.Handle(), 17, 0, nullptr, JOB_CONTROL_DELETE), TRUE);
  ASSERT_EQ(RevertToSelf(), TRUE);
  // After RevertToSelf the thread has no impersonated user, so this second control must be
  // recorded with a null user.
  EXPECT_EQ(SetJobW(printer.Handle(), 18, 0, nullptr, JOB_CONTROL_PAUSE), TRUE);

  ASSERT_EQ(printer.Controls().size(), 2u);
  EXPECT_EQ(printer.Controls()[0].jobId, 17u);
  EXPECT_EQ(printer.Controls()[0].command, JOB_CONTROL_DELETE);
  EXPECT_EQ(printer.Controls()[0].user, &token);
  EXPECT_EQ(printer.Controls()[1].user, nullptr);
}

TEST(SetJobW, PrinterRefusalIsItsError) {
  CFakeSpoolerPrinter printer;
  // The printer's own error must reach the caller's last-error value unchanged, rather than being
  // replaced by a generic failure.
  printer.FailWith(ERROR_ACCESS_DENIED);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetJobW(printer.Handle(), 1, 0, nullptr, JOB_CONTROL_DELETE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(SetJobW, InvalidArgumentsNeverReachAPrinter) {
  CFakeSpoolerPrinter printer;
  BYTE info[4] = {};
  struct Case {
    HANDLE printer;
    DWORD level;
    BYTE* info;
    DWORD command;
    DWORD error;
  };
  // Null and INVALID_HANDLE_VALUE are both bad handles. A nonzero level without info, info
  // supplied with level 0, and commands 0 and 6 are all bad parameters.
  for (const Case& test : {Case{nullptr, 0, nullptr, JOB_CONTROL_DELETE, ERROR_INVALID_HANDLE},
                           Case{INVALID_HANDLE_VALUE, 0, nullptr, JOB_CONTROL_DELETE, ERROR_INVALID_HANDLE},
                           Case{printer.Handle(), 1, nullptr, JOB_CONTROL_DELETE, ERROR_INVALID_PARAMETER},
                           Case{printer.Handle(), 0, info, JOB_CONTROL_DELETE, ERROR_INVALID_PARAMETER},
                           Case{printer.Handle(), 0, nullptr, 0, ERROR_INVALID_PARAMETER},
                           Case{printer.Handle(), 0, nullptr, 6, ERROR_INVALID_PARAMETER}}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetJobW(test.printer, 1, test.level, test.info, test.command), FALSE);
    EXPECT_EQ(GetLastError(), test.error);
  }
  // A refused call must be rejected before the printer is reached, so the fake records nothing at
  // all.
  EXPECT_TRUE(printer.Controls().empty());
}

TEST(Impersonation, RefusesInvalidTokensAndIsPerThread) {
  EXPECT_EQ(ImpersonateLoggedOnUser(nullptr), FALSE);
  EXPECT_EQ(ImpersonateLoggedOnUser(INVALID_HANDLE_VALUE), FALSE);
  // Only the second refusal is checked here, and its error must name the handle.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetImpersonatedUser(), nullptr);

  int token = 0;
  ASSERT_EQ(ImpersonateLoggedOnUser(&token), TRUE);
  // The variable starts as its own address, so reading nullptr afterwards proves the other thread
  // actually wrote it and found no impersonation of its own.
  HANDLE seenElsewhere = &seenElsewhere;
  std::thread other([&] { seenElsewhere = GetImpersonatedUser(); });
  other.join();
  EXPECT_EQ(seenElsewhere, nullptr);
  // Reverting clears the impersonation this thread set, leaving it with no user as before the
  // test.
  RevertToSelf();
  EXPECT_EQ(GetImpersonatedUser(), nullptr);
}

}  // namespace
