#pragma once
// CSysString: owns one system string (BSTR) and frees it, so that strings
// coming out of the XML services, the ticket queries and the part writers
// cannot leak on an early return. Null and empty are treated alike
// throughout.

#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

inline bool IsEmptyText(LPCWSTR text) { return !text || text[0] == 0; }

class CSysString {
 public:
  CSysString() = default;
  explicit CSysString(BSTR owned) : text_(owned) {}
  ~CSysString() { SysFreeString(text_); }
  CSysString(const CSysString&) = delete;
  CSysString& operator=(const CSysString&) = delete;
  CSysString(CSysString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  CSysString& operator=(CSysString&& other) noexcept {
    if (this != &other) Attach(std::exchange(other.text_, nullptr));
    return *this;
  }

  BSTR Get() const { return text_; }
  // The text, never null, for comparisons and formatting.
  LPCWSTR Text() const { return text_ ? text_ : u""; }
  bool IsEmpty() const { return IsEmptyText(text_); }

  // For out parameters: frees the held string first.
  BSTR* Out() {
    Reset();
    return &text_;
  }
  void Attach(BSTR owned) { SysFreeString(std::exchange(text_, owned)); }
  BSTR Detach() { return std::exchange(text_, nullptr); }
  void Reset() { Attach(nullptr); }
  // Replaces the held string with a copy of text (null for an empty text),
  // freeing the old one only once the copy exists. E_OUTOFMEMORY otherwise.
  HRESULT AssignCopy(LPCWSTR text) {
    BSTR copy = nullptr;
    if (!IsEmptyText(text)) {
      copy = SysAllocString(text);
      if (!copy) return E_OUTOFMEMORY;
    }
    Attach(copy);
    return S_OK;
  }

 private:
  BSTR text_ = nullptr;
};

// Exact, case-sensitive comparison; null equals empty.
inline bool WideEquals(LPCWSTR left, LPCWSTR right) {
  if (!left) left = u"";
  if (!right) right = u"";
  while (*left && *left == *right) ++left, ++right;
  return *left == *right;
}
