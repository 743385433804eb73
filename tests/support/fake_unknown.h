#pragma once
// CFakeUnknown: reference counting and QueryInterface for the test fakes.
//
// A fake implements one interface and answers QueryInterface for it, for
// IUnknown and for the listed bases of that interface (IFixedPage also
// answers IPartBase), all with the same pointer. It starts with one
// reference, its creator's; References() lets a test check that code under
// test released what it took. Counting is atomic, so a fake may be released
// from any thread; everything else of a fake belongs to one thread unless
// its declaration says otherwise.

#include <atomic>
#include <type_traits>
#include <utility>

#include "platform/com/comptr.h"
#include "platform/com/unknown.h"

template <typename Interface, typename... Bases>
class CFakeUnknown : public Interface {
  static_assert((std::is_base_of_v<Bases, Interface> && ...), "listed bases must be bases of the interface");

 public:
  CFakeUnknown() = default;
  CFakeUnknown(const CFakeUnknown&) = delete;
  CFakeUnknown& operator=(const CFakeUnknown&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Answers(riid)) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The current count; 1 when only the creator's reference is left.
  ULONG References() const { return references_.load(); }

 protected:
  ~CFakeUnknown() override = default;

 private:
  static bool Answers(REFIID riid) {
    return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IidOf<Interface>()) ||
           (IsEqualGUID(riid, IidOf<Bases>()) || ...);
  }

  std::atomic<ULONG> references_{1};
};

// A new fake held by a CComPtr that owns the creation reference.
template <typename T, typename... Args>
CComPtr<T> MakeFake(Args&&... args) {
  CComPtr<T> fake;
  fake.Attach(new T(std::forward<Args>(args)...));
  return fake;
}
