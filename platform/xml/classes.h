#pragma once
// The XML classes the COM runtime can create with CoCreateInstance.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

inline constexpr CLSID CLSID_DOMDocument60 = {0x832bb077, 0x232d, 0x444f, {0xb6, 0xa4, 0x99, 0x22, 0x43, 0x0f, 0x08, 0x11}};
inline constexpr CLSID CLSID_SAXXMLReader60 = {0xdfba9b6b, 0xd0d4, 0x43e4, {0xaa, 0x47, 0xcf, 0x14, 0x82, 0xf8, 0x19, 0xdd}};

// Factories: a new object queried for riid (one reference, the caller's).
HRESULT CreateDOMDocument60(REFIID riid, void** object);
HRESULT CreateSAXXMLReader60(REFIID riid, void** object);
