#pragma once
// The namespaces a print ticket is read with, and the prefixes under which the
// filter declares its two private namespaces when a ticket lacks them.
//
// The framework, keywords and XML Schema URIs are the published ones. The two
// private URIs are the device's own: the merge compares them with the
// declarations of every ticket it reconciles, so this pair is the only place
// they are spelled. The host part sits under the reserved ".example" domain
// so it can never collide with a namespace somebody else owns.

#include "platform/com/types.h"

inline constexpr LPCWSTR kFrameworkNamespaceUri =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr LPCWSTR kKeywordsNamespaceUri =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr LPCWSTR kSchemaInstanceNamespaceUri = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr LPCWSTR kSchemaNamespaceUri = u"http://www.w3.org/2001/XMLSchema";

// The device's private keyword namespace and its private devmode namespace.
inline constexpr LPCWSTR kPrivateKeywordsNamespaceUri =
    u"http://schemas.xps-watermark.example/windows/printing/printschema/Tessera";
inline constexpr LPCWSTR kPrivateDevmodeNamespaceUri =
    u"http://schemas.xps-watermark.example/windows/printing/printschema/Devmode";

// Prefixes (without colon) declared on a ticket's root for the private
// namespaces it does not declare itself.
inline constexpr LPCWSTR kPrivateKeywordsPrefix = u"qx";
inline constexpr LPCWSTR kPrivateDevmodePrefix = u"qxdm";
