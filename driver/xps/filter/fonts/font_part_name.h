#pragma once
// Names of embedded font parts: "/" + a fresh GUID without its braces +
// ".odttf". The XPS reader derives the obfuscation key of the font from the
// GUID in this name, so every part needs a GUID of its own.

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// A new name at every call, e.g. "/0F3A1B2C-4D5E-4F60-8172-93A4B5C6D7E8.odttf";
// the caller frees it. E_POINTER for a null out; the failure of the GUID
// source or of its text form; E_INVALIDARG when that text is too short to
// hold a GUID; E_OUTOFMEMORY.
HRESULT MakeFontPartName(BSTR* name);
