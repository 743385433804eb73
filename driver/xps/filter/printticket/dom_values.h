#pragma once
// Small helpers for reading and writing DOM values as system strings, shared
// by the ticket document and its queries.

#include "driver/xps/filter/common/sys_string.h"
#include "platform/com/variant.h"
#include "platform/xml/dom.h"

// Owns a VARIANT and clears it on every path.
class CVariantValue {
 public:
  CVariantValue() { VariantInit(&value_); }
  ~CVariantValue() { VariantClear(&value_); }
  CVariantValue(const CVariantValue&) = delete;
  CVariantValue& operator=(const CVariantValue&) = delete;

  VARIANT* Out() {
    VariantClear(&value_);
    return &value_;
  }
  const VARIANT& Get() const { return value_; }
  // Hands a VT_BSTR's string to the caller; the variant is left empty.
  BSTR DetachString() {
    if (value_.vt != VT_BSTR) return nullptr;
    value_.vt = VT_EMPTY;
    return value_.bstrVal;
  }

 private:
  VARIANT value_;
};

// A new system string for text; throws CXDException (E_OUTOFMEMORY) when it
// cannot be made. Used where the XML services need a BSTR argument.
CSysString MakeSysString(LPCWSTR text);

// A VT_BSTR variant borrowing text: valid while text lives, never cleared.
VARIANT BorrowedStringVariant(BSTR text);

// The node's typed value as text; an empty value gives a null string. A typed
// value that is not text gives E_FAIL, since every caller compares or parses
// the text.
HRESULT ReadTypedText(IXMLDOMNode* node, CSysString* text);

// The node's value (an attribute's text); S_OK with null for a node that has
// no value.
HRESULT ReadNodeValue(IXMLDOMNode* node, CSysString* value);
