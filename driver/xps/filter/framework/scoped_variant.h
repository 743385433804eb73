#pragma once
// CScopedVariant: a VARIANT that is cleared when it goes out of scope, so a
// property read from the bag (a string, a reference) is freed on every path.

#include "platform/com/variant.h"

class CScopedVariant {
 public:
  CScopedVariant() { VariantInit(&value_); }
  ~CScopedVariant() { VariantClear(&value_); }
  CScopedVariant(const CScopedVariant&) = delete;
  CScopedVariant& operator=(const CScopedVariant&) = delete;

  // For an out parameter: whatever was held is cleared first.
  VARIANT* Out() {
    VariantClear(&value_);
    return &value_;
  }
  const VARIANT& Get() const { return value_; }

 private:
  VARIANT value_;
};
