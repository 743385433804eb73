// Reference counting and interface discovery of the module's COM objects.

#include "driver/xps/filter/framework/unknown_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/stream.h"

namespace {

// The smallest object on the base: it reports its destruction.
class CCounted final : public CUnknownBase<ISequentialStream> {
 public:
  // The pointer to the flag is kept so the test can observe when the destructor runs.
  explicit CCounted(bool* destroyed) : destroyed_(destroyed) {}
  HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  // The destructor is private, so the object can only die through the base's Release. It records
  // its destruction through the flag.
  ~CCounted() override { *destroyed_ = true; }
  bool* destroyed_;
};

TEST(UnknownBase, AnswersIUnknownAndItsOneInterface) {
  bool destroyed = false;
  auto* object = new CCounted(&destroyed);
  struct Case {
    IID iid;
    HRESULT result;
  };
  // The cases are both supported IIDs, IStream (which derives from the supported interface but is
  // still refused), and GUID_NULL.
  for (const Case& test : {Case{IID_IUnknown, S_OK}, Case{IID_ISequentialStream, S_OK},
                           Case{IID_IStream, E_NOINTERFACE}, Case{GUID_NULL, E_NOINTERFACE}}) {
    // The out pointer starts out pointing at itself, so a refused query is seen to clear it.
    void* answer = &answer;
    EXPECT_EQ(object->QueryInterface(test.iid, &answer), test.result);
    if (test.result == S_OK) {
      EXPECT_EQ(answer, static_cast<ISequentialStream*>(object));
      // The successful query added one reference, so releasing it returns 1. That is the reference
      // from construction.
      EXPECT_EQ(static_cast<IUnknown*>(answer)->Release(), 1u);
    } else {
      EXPECT_EQ(answer, nullptr);
    }
  }
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(UnknownBase, CountsFromOneAndDiesAtTheLastRelease) {
  bool destroyed = false;
  auto* object = new CCounted(&destroyed);
  // The count starts at 1 from construction, so the first AddRef returns 2.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(UnknownBase, CountsCorrectlyUnderConcurrentAddRefAndRelease) {
  bool destroyed = false;
  auto* object = new CCounted(&destroyed);
  constexpr int kThreads = 4;
  constexpr int kTimes = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each iteration adds a net +1 (AddRef, Release, AddRef). Four threads of 20000 iterations
    // leave 1 + 80000 = 80001. A lost update would show in the 2 + 80000 = 80002 expected from the
    // next AddRef.
    threads.emplace_back([object] {
      for (int i = 0; i < kTimes; ++i) {
        object->AddRef();
        object->Release();
        object->AddRef();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(object->AddRef(), 2u + kThreads * kTimes);
  // The 80001 releases bring the count back down to 1 without destroying the object, and the last
  // one below reaches 0.
  for (int i = 0; i < kThreads * kTimes + 1; ++i) object->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

}  // namespace
