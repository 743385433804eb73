// VARIANT: clearing frees what the value owns; copying duplicates it.

#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_parts.h"

namespace {

TEST(Variant, ClearFreesAStringAndEmptiesTheValue) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"PrinterName");
  EXPECT_EQ(VariantClear(&value), S_OK);  // a leak here fails the sanitizer build
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(value.bstrVal, nullptr);
}

TEST(Variant, ClearReleasesAReference) {
  CComPtr<CFakeUnknownPart> object = MakeFake<CFakeUnknownPart>();
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UNKNOWN;
  value.punkVal = object;
  // The variant's own reference is added by hand, so clearing it must drop exactly that one and
  // leave the count at 1.
  object->AddRef();
  EXPECT_EQ(VariantClear(&value), S_OK);
  EXPECT_EQ(object->References(), 1u);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(Variant, ClearLeavesPlainValuesAloneAndRefusesNull) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_INT_PTR;
  value.byref = &value;  // a handle is not owned
  EXPECT_EQ(VariantClear(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(nullptr), E_POINTER);
}

TEST(Variant, CopyDuplicatesStringsAndAddsReferences) {
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  // A length-counted string with a null inside it. The comparison below then shows that all three
  // units were duplicated, not just those before the null.
  text.bstrVal = SysAllocStringLen(u"a\0b", 3);
  VARIANT copy;
  VariantInit(&copy);

  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  // A different pointer shows the string was duplicated rather than shared.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)), std::u16string(u"a\0b", 3));

  // Copying over a value frees what it held.
  CComPtr<CFakeUnknownPart> object = MakeFake<CFakeUnknownPart>();
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_UNKNOWN;
  reference.punkVal = object;
  // The copy target still holds the duplicated string, which must be freed first. The new
  // reference takes the object's count from 1 to 2.
  ASSERT_EQ(VariantCopy(&copy, &reference), S_OK);
  EXPECT_EQ(copy.punkVal, static_cast<IUnknown*>(object));
  EXPECT_EQ(object->References(), 2u);

  ASSERT_EQ(VariantCopy(&copy, &copy), S_OK) << "copying onto itself changes nothing";
  // Copying onto itself must neither release nor add a reference, so the count stays at 2.
  EXPECT_EQ(object->References(), 2u);

  VariantClear(&copy);
  VariantClear(&text);
  // Clearing the copy drops its reference, leaving only the CComPtr's.
  EXPECT_EQ(object->References(), 1u);
  EXPECT_EQ(VariantCopy(nullptr, &text), E_POINTER);
  EXPECT_EQ(VariantCopy(&copy, nullptr), E_POINTER);
}

}  // namespace
