#pragma once
// MakeFontKey: the key under which a font manager keeps one font object per
// face and style. Face names that differ only in the case of ASCII letters
// name the same face to the platform, so they share a key; other letters
// are compared exactly, as the C run-time's default locale lower-cases
// A-Z only.

#include "driver/xps/filter/fonts/font_style.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// "<face>_<style code>" with A-Z lowered; the caller frees the key.
// E_POINTER for a null out, E_INVALIDARG for an empty face, E_OUTOFMEMORY.
HRESULT MakeFontKey(LPCWSTR face, FontStyle style, BSTR* key);
