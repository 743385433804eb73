#pragma once
// CUnknownBase: the reference-counted base of the module's COM objects (the
// filter, the IStream adapter, the markup handlers).
//
// An object starts with one reference, owned by whoever created it. The count
// changes only through atomic increments and decrements, so AddRef and Release
// may come from any thread. QueryInterface answers IUnknown and the one
// interface the object implements; the last Release deletes the object
// through its virtual destructor.

#include <atomic>

#include "platform/com/unknown.h"

template <typename Interface>
class CUnknownBase : public Interface {
 public:
  CUnknownBase(const CUnknownBase&) = delete;
  CUnknownBase& operator=(const CUnknownBase&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, interfaceId_)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }

  ULONG AddRef() override { return static_cast<ULONG>(references_.fetch_add(1) + 1); }

  ULONG Release() override {
    const LONG left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  CUnknownBase() = default;
  // Objects die by their last Release only.
  ~CUnknownBase() override = default;

 private:
  std::atomic<LONG> references_{1};
  const IID interfaceId_ = IidOf<Interface>();
};
