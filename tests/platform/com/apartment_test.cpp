// Apartments are per thread: the first initialisation sets the model, later
// ones of the same model nest, the other model is refused.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/runtime.h"

namespace {

// Runs body on a thread of its own, so no apartment state leaks between cases.
template <typename Body>
void OnFreshThread(Body body) {
  // Joining before returning means the body's EXPECTs finish within the test and its reference
  // captures stay valid.
  std::thread thread(body);
  thread.join();
}

// models and results run in parallel: results[i] is what the i-th CoInitializeEx, called with
// models[i], must return.
struct Case {
  const char* name;
  std::vector<DWORD> models;
  std::vector<HRESULT> results;
};

TEST(Apartment, NestingAndModelChanges) {
  const std::vector<Case> cases = {
      {"SingleThreaded", {COINIT_APARTMENTTHREADED}, {S_OK}},
      {"NestedSame", {COINIT_APARTMENTTHREADED, COINIT_APARTMENTTHREADED}, {S_OK, S_FALSE}},
      {"NestedMulti", {COINIT_MULTITHREADED, COINIT_MULTITHREADED}, {S_OK, S_FALSE}},
      {"StaThenMta", {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}, {S_OK, RPC_E_CHANGED_MODE}},
      {"MtaThenSta", {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}, {S_OK, RPC_E_CHANGED_MODE}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    OnFreshThread([&] {
      int held = 0;
      for (std::size_t i = 0; i < test.models.size(); ++i) {
        const HRESULT result = CoInitializeEx(nullptr, test.models[i]);
        EXPECT_EQ(result, test.results[i]) << i;
        // S_OK and S_FALSE both count as success and each needs a CoUninitialize, while
        // RPC_E_CHANGED_MODE does not. So StaThenMta holds 1 and NestedSame holds 2.
        if (SUCCEEDED(result)) ++held;
      }
      EXPECT_TRUE(CoIsThreadInitialized());
      for (int i = 0; i < held; ++i) CoUninitialize();
      EXPECT_FALSE(CoIsThreadInitialized()) << "every success needs exactly one CoUninitialize";
    });
  }
}

TEST(Apartment, EachThreadHasItsOwn) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The inner thread starts uninitialised even though its parent is in an apartment, and it may
    // choose the other model.
    OnFreshThread([] {
      EXPECT_FALSE(CoIsThreadInitialized());
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
      CoUninitialize();
    });
    EXPECT_TRUE(CoIsThreadInitialized());
    CoUninitialize();
  });
}

TEST(Apartment, ReservedArgumentIsRefused) {
  OnFreshThread([] {
    int reserved = 0;
    // A non-null reserved pointer is refused, and no apartment is left set up on the thread.
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED), E_INVALIDARG);
    EXPECT_FALSE(CoIsThreadInitialized());
  });
}

}  // namespace
