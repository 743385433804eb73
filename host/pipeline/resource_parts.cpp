#include "host/pipeline/resource_parts.h"

#include "host/package/font_obfuscation.h"
#include "host/pipeline/wide_text.h"

namespace {

// E_POINTER for a null out pointer, and E_OUTOFMEMORY when no string could be allocated.
HRESULT CopyContentType(const std::string& contentType, BSTR* out) {
  if (!out) return E_POINTER;
  *out = AllocWideString(contentType);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CHostFontPart::GetFontProperties(BSTR* contentType, EXpsFontOptions* options) {
  if (!contentType || !options) return E_POINTER;
  *options = record_->obfuscated ? Font_Obfuscate : Font_Normal;
  return CopyContentType(record_->obfuscated ? std::string(kObfuscatedFontContentType) : record_->contentType,
                         contentType);
}

HRESULT CHostFontPart::SetFontContent(BSTR contentType) { return SetContentTypeOf(contentType, "font"); }

HRESULT CHostFontPart::SetFontOptions(EXpsFontOptions options) {
  return HostCall(*job_, [&] {
    // Only the two known options are accepted; anything else is a usage error.
    if (options != Font_Normal && options != Font_Obfuscate) {
      ThrowUsageError(E_INVALIDARG, record_->name + ": unknown font option " + std::to_string(options));
    }
    if (options == Font_Obfuscate && !FontObfuscationKeyOf(record_->name)) {
      ThrowUsageError(E_INVALIDARG, record_->name + ": only a font part named by a GUID can be obfuscated");
    }
    // BeginChange runs before the flag is written, so the flag changes only once it returns.
    BeginChange("its font options");
    record_->obfuscated = options == Font_Obfuscate;
    return S_OK;
  });
}

HRESULT CHostImagePart::GetImageProperties(BSTR* contentType) {
  return CopyContentType(record_->contentType, contentType);
}

HRESULT CHostImagePart::SetImageContent(BSTR contentType) { return SetContentTypeOf(contentType, "image"); }

HRESULT CHostThumbnailPart::GetThumbnailProperties(BSTR* contentType) {
  return CopyContentType(record_->contentType, contentType);
}

HRESULT CHostThumbnailPart::SetThumbnailContent(BSTR contentType) { return SetContentTypeOf(contentType, "thumbnail"); }

IUnknown* CreateResourceObject(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record) {
  // Each object is cast to its own interface before it becomes IUnknown. Kinds with no class of
  // their own get a CHostOtherPart that offers only IPartBase.
  switch (record->kind) {
    case PartKind::kFont: return static_cast<IPartFont*>(new CHostFontPart(std::move(job), std::move(record)));
    case PartKind::kImage: return static_cast<IPartImage*>(new CHostImagePart(std::move(job), std::move(record)));
    case PartKind::kThumbnail:
      return static_cast<IPartThumbnail*>(new CHostThumbnailPart(std::move(job), std::move(record)));
    case PartKind::kPrintTicket:
      return static_cast<IPartPrintTicket*>(new CHostPrintTicketPart(std::move(job), std::move(record)));
    case PartKind::kColorProfile:
      return static_cast<IPartColorProfile*>(new CHostColorProfilePart(std::move(job), std::move(record)));
    case PartKind::kResourceDictionary:
      return static_cast<IPartResourceDictionary*>(
          new CHostResourceDictionaryPart(std::move(job), std::move(record)));
    default: return static_cast<IPartBase*>(new CHostOtherPart(std::move(job), std::move(record)));
  }
}
