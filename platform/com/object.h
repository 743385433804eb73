#pragma once
// Reference counting and QueryInterface for the platform's own objects and
// the host's, which implement one interface chain (single inheritance), and
// at most a few interfaces besides it that InterfaceFor hands out. Objects
// start with one reference, owned by their creator.

#include <atomic>

#include "platform/com/unknown.h"

template <typename Interface>
class CPlatformObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = InterfaceFor(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The interfaces answered besides IUnknown; override to add the bases of
  // the chain (an IStream also answers ISequentialStream).
  virtual bool Answers(REFIID riid) const { return IsEqualGUID(riid, IidOf<Interface>()); }
  // The pointer QueryInterface hands out for riid, or null when the object
  // does not answer it; override to answer an interface outside the chain
  // (another base class of the object).
  virtual void* InterfaceFor(REFIID riid) {
    if (!IsEqualGUID(riid, IID_IUnknown) && !Answers(riid)) return nullptr;
    return static_cast<Interface*>(this);
  }

 private:
  std::atomic<ULONG> references_{1};
};
