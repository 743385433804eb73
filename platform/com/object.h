#pragma once
// Reference counting and QueryInterface for the platform's own objects that
// implement one interface chain (single inheritance). Objects start with one
// reference, owned by their creator.

#include <atomic>

#include "platform/com/unknown.h"

template <typename Interface>
class CPlatformObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !Answers(riid)) return E_NOINTERFACE;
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

 protected:
  // The interfaces answered besides IUnknown; override to add the bases of
  // the chain (an IStream also answers ISequentialStream).
  virtual bool Answers(REFIID riid) const { return IsEqualGUID(riid, IidOf<Interface>()); }

 private:
  std::atomic<ULONG> references_{1};
};
