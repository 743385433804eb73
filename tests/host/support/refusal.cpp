/*
 * Runs an action and returns the message of the CHostError it throws, checking that its kind is
 * invalid input.
 */
#include "tests/host/support/refusal.h"

#include <gtest/gtest.h>

#include "host/package/host_error.h"

std::string RefusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CHostError& error) {
    EXPECT_EQ(error.Kind(), HostErrorKind::kInvalidInput) << error.what();
    return error.what();
  }
  ADD_FAILURE() << "accepted";
  return {};
}
