#pragma once
// CResourceCache: the resource parts one job has written, by key, so that
// each is written into the package once and then only attached to the pages
// that use it. The filter owns one for the job and uses it on its run
// thread only.
//
// A part name is never created twice in one package: two parts of one name
// would make the package unreadable. So the cache also remembers every name
// it created a part under. When a writer fails, its part stays in the package
// without an entry; a later request for the same key may write the resource
// again under a new name, but a request that names that part again gets the
// earlier failure back instead of a second part.

#include <map>
#include <string>
#include <string_view>

#include "driver/xps/filter/markup/resource_part_writer.h"
#include "platform/com/comptr.h"
#include "platform/pipeline/xps_parts.h"

class CResourceCache {
 public:
  CResourceCache() = default;
  // Releases every part held.
  virtual ~CResourceCache() = default;
  CResourceCache(const CResourceCache&) = delete;
  CResourceCache& operator=(const CResourceCache&) = delete;

  // Makes sure the writer's part exists in the package and attaches it to
  // the page. Without an entry for the writer's key: GetUri, GetNewEmptyPart
  // (IPartFont, IPartResourceDictionary), Write, Close, and an entry when the
  // write succeeded. Then SetPagePart with the entry's part, whose result is
  // returned.
  // E_POINTER for a null argument; E_INVALIDARG for an empty key; the
  // writer's, the consumer's or the page's failure; E_FAIL when the cache
  // itself runs out of memory. A name that already holds a part gives the
  // failure its writing ended with, or HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
  // when it was written for another key.
  HRESULT AddFontPart(IXpsDocumentConsumer* consumer, IFixedPage* page, CResourcePartWriter* writer);
  HRESULT AddDictionaryPart(IXpsDocumentConsumer* consumer, IFixedPage* page,
                            CResourcePartWriter* writer);
  // Make sure the writer's part exists, as AddFontPart and
  // AddDictionaryPart do, without attaching it: a page that needs several
  // parts gets them all written before it references any, so a part that
  // fails leaves the page naming none it will not use. The Add operations
  // then only attach.
  HRESULT EnsureFontPart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer);
  HRESULT EnsureDictionaryPart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer);

  // A copy of the part name stored for key (caller frees). E_POINTER for a
  // null out; E_INVALIDARG for an empty key; E_FAIL and null for a key
  // without an entry; E_OUTOFMEMORY when the copy fails. Keys compare by
  // their UTF-16 code units, case-sensitively.
  HRESULT LookupUri(LPCWSTR key, BSTR* uri) const;

 private:
  struct Entry {
    std::u16string uri;
    CComPtr<IPartBase> part;
  };

  template <typename Part>
  HRESULT AddPart(IXpsDocumentConsumer* consumer, IFixedPage* page, CResourcePartWriter* writer);
  // The entry for the writer's key, its part written first when there is
  // none.
  template <typename Part>
  HRESULT EnsurePart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer, const Entry** found);
  template <typename Part>
  HRESULT WritePart(IXpsDocumentConsumer* consumer, CResourcePartWriter* writer,
                    const std::u16string& key);

  std::map<std::u16string, Entry, std::less<>> entries_;
  // Every name a part was created under, with how its writing ended: S_OK
  // once it has an entry, a failure, or E_PENDING while it is being written.
  std::map<std::u16string, HRESULT, std::less<>> createdUris_;
};
