// CoCreateInstance: only inside an apartment, only the registered classes.

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

namespace {

// Runs the body on a new thread and waits for it. Each test therefore starts on a thread that has
// never entered an apartment, whatever the runner's own thread has done.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(CoCreateInstance, NeedsAnApartment) {
  OnFreshThread([] {
    // The out pointer starts out pointing at itself, which is not null. The check below can then
    // show that the failed call cleared it.
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
  });
}

TEST(CoCreateInstance, CreatesRegisteredClassesOnly) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (const CLSID* clsid : {&CLSID_DOMDocument60, &CLSID_SAXXMLReader60}) {
      IUnknown* object = nullptr;
      EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
                S_OK);
      ASSERT_NE(object, nullptr);
      object->Release();
    }
    // A class ID made up for the test, expected to be missing from the class table.
    const CLSID unknown = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // Any non-null outer unknown asks for aggregation, which the class is expected to refuse.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&outer);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, outer, CLSCTX_ALL, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    // Balances the CoInitializeEx above before the thread ends.
    CoUninitialize();
  });
}

}  // namespace
