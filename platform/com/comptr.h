#pragma once
// CComPtr: an owning interface pointer. Assigning a pointer adds a reference
// to the new object before releasing the old one, so self-assignment is safe.

#include <memory>
#include <utility>

#include "platform/com/unknown.h"

template <typename T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* object) : p_(object) {  // NOLINT: implicit by design, like a raw pointer
    if (p_) p_->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p_) {}
  CComPtr(CComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~CComPtr() { Release(); }

  CComPtr& operator=(T* object) {
    if (object) object->AddRef();
    T* old = std::exchange(p_, object);
    if (old) old->Release();
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p_; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != std::addressof(other)) {  // operator& is the out-parameter form
      Release();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }

  // Takes over a reference the caller already owns.
  void Attach(T* object) {
    Release();
    p_ = object;
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Release() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }

  // For out parameters: the held reference is released first, so reusing a
  // pointer as an out value neither leaks nor loses what a callee stores.
  T** operator&() {
    Release();
    return &p_;
  }
  T* operator->() const { return p_; }
  operator T*() const { return p_; }  // NOLINT: implicit by design
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <typename Q>
  HRESULT QueryInterface(Q** object) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(IidOf<Q>(), reinterpret_cast<void**>(object));
  }
  // Copies the reference out to a caller's out parameter.
  HRESULT CopyTo(T** object) const {
    if (!object) return E_POINTER;
    *object = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

 private:
  T* p_ = nullptr;
};
