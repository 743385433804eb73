#pragma once
// CDictionaryPartWriter: the writer of a watermark's resource-dictionary
// part, embedded in the watermark. The resource cache asks it for the key
// under which pages share the part and, only when no page of the job wrote
// that key before, for the part's name and its content.
//
// The name is chosen at construction with MakeUniquePartName; it names a new
// part only when the key is new to the cache. The key is set by the
// watermark's WriteResources before the cache sees the writer. A watermark
// shared by pages of both XPS flavours writes one dictionary for each: a key
// that replaces a different one comes with a new name, so that one name
// never stands for two contents. The content
// is the watermark's dictionary markup as its DOM re-serialises it, UTF-8
// without an XML declaration.
//
// The watermark (source) is not referenced: the writer is part of it.

#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/markup/resource_part_writer.h"

// What the writer asks of the watermark that holds it. The watermark
// implements it, so that the writer knows only these two operations and not
// the watermark it is part of.
class CDictionaryMarkupSource {
 public:
  virtual ~CDictionaryMarkupSource() = default;

  // Makes the content of the resource-dictionary part the prepared markup.
  virtual HRESULT PrepareDictionaryMarkup() = 0;
  // The prepared markup; a new string the caller frees.
  virtual HRESULT GetMarkup(BSTR* markup) = 0;
};

class CDictionaryPartWriter final : public CResourcePartWriter {
 public:
  // Throws CXDException: E_POINTER for a null source or base name,
  // E_INVALIDARG for an empty base name, the failure of naming the part.
  CDictionaryPartWriter(CDictionaryMarkupSource* source, LPCWSTR baseName);

  // PrepareDictionaryMarkup, then GetMarkup of the source, then one
  // WriteBytes of the markup's UTF-8 bytes. E_POINTER for a null part or
  // stream; the first failure otherwise (E_FAIL for an empty markup).
  HRESULT Write(IUnknown* part, IPrintWriteStream* stream) override;
  // Copies of the key and of the part name. E_POINTER for a null out;
  // E_PENDING while the field is empty; E_OUTOFMEMORY.
  HRESULT GetKey(BSTR* key) override;
  HRESULT GetUri(BSTR* uri) override;

  // E_INVALIDARG for an empty key (the key stays as it was); E_OUTOFMEMORY;
  // the failure of naming the part when a different key is replaced (key
  // and name then stay as they were).
  HRESULT SetKey(LPCWSTR key);

 private:
  CSysString baseName_;
  CSysString partUri_;
  CDictionaryMarkupSource* source_;
  CSysString key_;
};
