#pragma once
// The part objects of resources and print tickets, and the one place that
// picks the object for a record.

#include "host/pipeline/host_part.h"

class CHostFontPart final : public CHostPart<IPartFont> {
 public:
  using CHostPart::CHostPart;
  // The content type the output lists, and Font_Obfuscate when the part is
  // (or will be) stored obfuscated.
  HRESULT GetFontProperties(BSTR* contentType, EXpsFontOptions* options) override;
  // The content type of the plain font; E_INVALIDARG for an empty one.
  HRESULT SetFontContent(BSTR contentType) override;
  // Font_Obfuscate needs a part named by a GUID (E_INVALIDARG otherwise):
  // the key comes from it.
  HRESULT SetFontOptions(EXpsFontOptions options) override;
};

class CHostImagePart final : public CHostPart<IPartImage> {
 public:
  using CHostPart::CHostPart;
  HRESULT GetImageProperties(BSTR* contentType) override;
  HRESULT SetImageContent(BSTR contentType) override;
};

class CHostThumbnailPart final : public CHostPart<IPartThumbnail> {
 public:
  using CHostPart::CHostPart;
  HRESULT GetThumbnailProperties(BSTR* contentType) override;
  HRESULT SetThumbnailContent(BSTR contentType) override;
};

using CHostPrintTicketPart = CHostPart<IPartPrintTicket>;
using CHostColorProfilePart = CHostPart<IPartColorProfile>;
using CHostResourceDictionaryPart = CHostPart<IPartResourceDictionary>;
using CHostOtherPart = CHostPart<IPartBase>;

// A new object for the resource or print ticket that record describes, as
// IUnknown with one reference (the caller's). Throws std::bad_alloc.
IUnknown* CreateResourceObject(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record);
