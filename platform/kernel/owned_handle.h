#pragma once
// OwnedHandle<T, Destroy>: owns an object of a C library and hands it back
// with the library's own destroy function, so that an early return or an
// exception cannot leak it.

#include <memory>

template <auto Destroy>
struct DestroyWith {
  template <typename Object>
  void operator()(Object* object) const {
    Destroy(object);
  }
};

template <typename Object, auto Destroy>
using OwnedHandle = std::unique_ptr<Object, DestroyWith<Destroy>>;
