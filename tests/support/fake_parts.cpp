/*
 * Implements the fake page, document and font parts. A page keeps its attached resources in a
 * vector and finds them by the name each one reports through IPartBase::GetUri. Lookup and
 * deletion therefore act on the first resource whose name matches. Write streams handed out and
 * font options set are appended to vectors for later inspection. A scripted write-stream or
 * page-part failure makes the call return before anything is created or stored.
 */
#include "tests/support/fake_parts.h"

#include <algorithm>
#include <cstddef>

namespace {

// The name a resource reports through IPartBase; empty when it has none.
std::u16string NameOf(IUnknown* part) {
  CComPtr<IPartBase> base;
  // A part without IPartBase, or whose GetUri fails, gets an empty name.
  if (FAILED(part->QueryInterface(IID_IPartBase, reinterpret_cast<void**>(&base)))) return {};
  BSTR uri = nullptr;
  if (FAILED(base->GetUri(&uri))) return {};
  // SysStringLen gives 0 for a null BSTR, so a null uri makes an empty name.
  std::u16string name(uri ? uri : u"", SysStringLen(uri));
  SysFreeString(uri);
  return name;
}

bool SameName(IUnknown* part, LPCWSTR uri) { return uri && NameOf(part) == std::u16string(uri); }

// Walks a snapshot of a page's resources.
class CFakePartIterator final : public CFakeUnknown<IXpsPartIterator> {
 public:
  // The vector is taken by value, so resources attached or deleted later do not change an iterator
  // already handed out.
  explicit CFakePartIterator(std::vector<CComPtr<IUnknown>> parts) : parts_(std::move(parts)) {}

  void Reset() override { at_ = 0; }
  BOOL IsDone() override { return at_ >= parts_.size() ? TRUE : FALSE; }
  HRESULT Current(BSTR* uri, IUnknown** part) override {
    if (!uri || !part) return E_POINTER;
    *uri = nullptr;
    *part = nullptr;
    if (at_ >= parts_.size()) return E_UNEXPECTED;
    const std::u16string name = NameOf(parts_[at_]);
    *uri = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    if (!*uri) return E_OUTOFMEMORY;
    // CopyTo adds a reference for the caller, who also owns the allocated uri.
    return parts_[at_].CopyTo(part);
  }
  void Next() override {
    // Next at the end does nothing, so IsDone stays TRUE.
    if (at_ < parts_.size()) ++at_;
  }

 private:
  std::vector<CComPtr<IUnknown>> parts_;
  std::size_t at_ = 0;
};

}  // namespace

HRESULT CFakeFixedPage::GetPagePart(LPCWSTR uri, IUnknown** part) {
  if (!uri || !part) return E_POINTER;
  *part = nullptr;
  for (const CComPtr<IUnknown>& candidate : pageParts_) {
    // When several resources share a name, the first one attached is returned.
    if (SameName(candidate, uri)) return candidate.CopyTo(part);
  }
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT CFakeFixedPage::GetWriteStream(IPrintWriteStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The scripted failure is checked first, so a failed call adds nothing to writeStreams_.
  if (FAILED(writeStreamFailure_)) return writeStreamFailure_;
  CComPtr<CFakeWriteStream> created = MakeFake<CFakeWriteStream>();
  writeStreams_.push_back(created);
  *stream = created.Detach();
  return S_OK;
}

HRESULT CFakeFixedPage::SetPagePart(IUnknown* part) {
  if (!part) return E_POINTER;
  if (FAILED(pagePartFailure_)) return pagePartFailure_;
  pageParts_.emplace_back(part);
  return S_OK;
}

HRESULT CFakeFixedPage::DeleteResource(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  const auto found = std::find_if(pageParts_.begin(), pageParts_.end(),
                                  [uri](const CComPtr<IUnknown>& part) { return SameName(part, uri); });
  if (found == pageParts_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  // Only the first matching resource is removed.
  pageParts_.erase(found);
  return S_OK;
}

HRESULT CFakeFixedPage::GetXpsPartIterator(IXpsPartIterator** iterator) {
  if (!iterator) return E_POINTER;
  *iterator = MakeFake<CFakePartIterator>(pageParts_).Detach();
  return S_OK;
}

HRESULT CFakeXpsDocument::GetThumbnail(IPartThumbnail** thumbnail) {
  if (!thumbnail) return E_POINTER;
  *thumbnail = nullptr;
  if (!thumbnail_) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return thumbnail_.CopyTo(thumbnail);
}

HRESULT CFakeXpsDocument::SetThumbnail(IPartThumbnail* thumbnail) {
  thumbnail_ = thumbnail;
  return S_OK;
}

HRESULT CFakeFontPart::GetFontProperties(BSTR* contentType, EXpsFontOptions* options) {
  if (!contentType || !options) return E_POINTER;
  *contentType = SysAllocStringLen(contentType_.data(), static_cast<UINT>(contentType_.size()));
  if (!*contentType) return E_OUTOFMEMORY;
  *options = optionsSet_.empty() ? Font_Normal : optionsSet_.back();
  return S_OK;
}

HRESULT CFakeFontPart::SetFontContent(BSTR contentType) {
  // A null content type is stored as an empty string.
  contentType_.assign(contentType ? contentType : u"", SysStringLen(contentType));
  return S_OK;
}

HRESULT CFakeFontPart::SetFontOptions(EXpsFontOptions options) {
  optionsSet_.push_back(options);
  return S_OK;
}
