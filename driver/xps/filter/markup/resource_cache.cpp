#include "driver/xps/filter/markup/resource_cache.h"

#include <exception>
#include <utility>

#include "driver/xps/filter/common/sys_string.h"

namespace {

constexpr DWORD kErrorAlreadyExists = 183;

// Copies the text of a string a writer hands out and frees the string. The
// text is taken up to its terminator, as LookupUri takes its key.
template <typename Getter>
HRESULT TakeWriterText(Getter get, std::u16string* text) {
  CSysString handedOut;
  const HRESULT hr = get(handedOut.Out());
  if (FAILED(hr)) return hr;
  text->assign(handedOut.Text());
  return S_OK;
}

}  // namespace

template <typename Part>
HRESULT CResourceCache::AddPart(IXpsDocumentConsumer* consumer, IFixedPage* page,
                                CResourcePartWriter* writer) {
  if (!consumer || !page || !writer) return E_POINTER;
  const Entry* entry = nullptr;
  const HRESULT hr = EnsurePart<Part>(consumer, writer, &entry);
  if (FAILED(hr)) return hr;
  // Every page that uses the resource references it, whether the part was
  // written for this page or an earlier one.
  return page->SetPagePart(entry->part);
}

template <typename Part>
HRESULT CResourceCache::EnsurePart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer,
                                   const Entry** found) {
  if (!consumer || !writer) return E_POINTER;
  try {
    std::u16string key;
    HRESULT hr = TakeWriterText([writer](BSTR* out) { return writer->GetKey(out); }, &key);
    if (FAILED(hr)) return hr;
    // An entry under an empty key could never be looked up again.
    if (key.empty()) return E_INVALIDARG;
    auto entry = entries_.find(key);
    if (entry == entries_.end()) {
      hr = WritePart<Part>(consumer, writer, key);
      if (FAILED(hr)) return hr;
      entry = entries_.find(key);
    }
    *found = &entry->second;
    return S_OK;
  } catch (const std::exception&) {
    // The cache's own strings and maps ran out of memory.
    return E_FAIL;
  }
}

// Creates the part under the writer's name, has the writer fill it, and adds
// the entry for key when that succeeded.
template <typename Part>
HRESULT CResourceCache::WritePart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer,
                                  const std::u16string& key) {
  std::u16string uri;
  HRESULT hr = TakeWriterText([writer](BSTR* out) { return writer->GetUri(out); }, &uri);
  if (FAILED(hr)) return hr;
  if (const auto created = createdUris_.find(uri); created != createdUris_.end()) {
    return FAILED(created->second) ? created->second : HRESULT_FROM_WIN32(kErrorAlreadyExists);
  }
  // The name is booked before the part exists: once the package holds a part
  // of that name, nothing may fail for want of memory and leave it unbooked.
  const auto booking = createdUris_.try_emplace(uri, E_PENDING).first;

  Part* createdPart = nullptr;
  IPrintWriteStream* createdStream = nullptr;
  hr = consumer->GetNewEmptyPart(uri.c_str(), IidOf<Part>(), reinterpret_cast<void**>(&createdPart),
                                 &createdStream);
  if (FAILED(hr)) {
    // No part was created, so the name is still free.
    createdUris_.erase(booking);
    return hr;
  }
  CComPtr<Part> part;
  part.Attach(createdPart);
  CComPtr<IPrintWriteStream> stream;
  stream.Attach(createdStream);

  // A consumer that succeeds must hand out both; treat a missing one as a
  // failed write so the name stays blocked.
  hr = part && stream ? writer->Write(part, stream) : E_POINTER;
  if (stream) stream->Close();
  CComPtr<IPartBase> base;
  if (SUCCEEDED(hr)) hr = part.QueryInterface(&base);
  if (SUCCEEDED(hr)) {
    try {
      entries_.try_emplace(key, Entry{std::move(uri), base});
    } catch (const std::exception&) {
      hr = E_FAIL;
    }
  }
  booking->second = SUCCEEDED(hr) ? S_OK : hr;
  return hr;
}

HRESULT CResourceCache::AddFontPart(IXpsDocumentConsumer* consumer, IFixedPage* page,
                                    CResourcePartWriter* writer) {
  return AddPart<IPartFont>(consumer, page, writer);
}

HRESULT CResourceCache::EnsureFontPart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer) {
  const Entry* entry = nullptr;
  return EnsurePart<IPartFont>(consumer, writer, &entry);
}

HRESULT CResourceCache::EnsureDictionaryPart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer) {
  const Entry* entry = nullptr;
  return EnsurePart<IPartResourceDictionary>(consumer, writer, &entry);
}

HRESULT CResourceCache::AddDictionaryPart(IXpsDocumentConsumer* consumer, IFixedPage* page,
                                          CResourcePartWriter* writer) {
  return AddPart<IPartResourceDictionary>(consumer, page, writer);
}

HRESULT CResourceCache::LookupUri(LPCWSTR key, BSTR* uri) const {
  if (!uri) return E_POINTER;
  *uri = nullptr;
  if (!key || key[0] == 0) return E_INVALIDARG;
  const auto entry = entries_.find(std::u16string_view(key));
  if (entry == entries_.end() || entry->second.uri.empty()) return E_FAIL;
  *uri = SysAllocStringLen(entry->second.uri.data(), static_cast<UINT>(entry->second.uri.size()));
  return *uri ? S_OK : E_OUTOFMEMORY;
}
