#pragma once
// Names the package formats define: the content types and relationship types
// the host recognises, and the namespaces of the markup it reads. XPS comes
// in two flavours with the same content types but different namespaces and
// relationship types: the original one ("2005/06") and OpenXPS ("oxps").

#include <string_view>

inline constexpr std::string_view kContentTypesItemName = "[Content_Types].xml";

inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kXpsNamespace = "http://schemas.microsoft.com/xps/2005/06";
inline constexpr std::string_view kOpenXpsNamespace = "http://schemas.openxps.org/oxps/v1.0";

inline constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr std::string_view kFixedDocumentSequenceContentType =
    "application/vnd.ms-package.xps-fixeddocumentsequence+xml";
inline constexpr std::string_view kFixedDocumentContentType = "application/vnd.ms-package.xps-fixeddocument+xml";
inline constexpr std::string_view kFixedPageContentType = "application/vnd.ms-package.xps-fixedpage+xml";
inline constexpr std::string_view kResourceDictionaryContentType =
    "application/vnd.ms-package.xps-resourcedictionary+xml";
inline constexpr std::string_view kObfuscatedFontContentType = "application/vnd.ms-package.obfuscated-opentype";
inline constexpr std::string_view kFontContentType = "application/vnd.ms-opentype";
inline constexpr std::string_view kPrintTicketContentType = "application/vnd.ms-printing.printticket+xml";
inline constexpr std::string_view kColorProfileContentType = "application/vnd.ms-color.iccprofile";
inline constexpr std::string_view kPngContentType = "image/png";

// Relationship types, by role; each role has its two spellings.
struct RelationshipTypeNames {
  std::string_view xps;
  std::string_view openXps;
};
inline constexpr RelationshipTypeNames kFixedRepresentationType = {
    "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation",
    "http://schemas.openxps.org/oxps/v1.0/fixedrepresentation"};
inline constexpr RelationshipTypeNames kPrintTicketType = {
    "http://schemas.microsoft.com/xps/2005/06/printticket", "http://schemas.openxps.org/oxps/v1.0/printticket"};
inline constexpr RelationshipTypeNames kRequiredResourceType = {
    "http://schemas.microsoft.com/xps/2005/06/required-resource",
    "http://schemas.openxps.org/oxps/v1.0/required-resource"};
inline constexpr std::string_view kThumbnailType =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

enum class XpsFlavour { kXps, kOpenXps };

constexpr std::string_view TypeName(const RelationshipTypeNames& names, XpsFlavour flavour) {
  return flavour == XpsFlavour::kOpenXps ? names.openXps : names.xps;
}
constexpr bool IsType(const RelationshipTypeNames& names, std::string_view type) {
  return type == names.xps || type == names.openXps;
}

// Compares media types as the format says: without regard to case.
bool SameContentType(std::string_view a, std::string_view b);
