/*
 * Implements the resource part writer for a watermark dictionary. The part name is made unique at
 * construction, the key arrives later through SetKey, and Write pulls the markup from the source
 * and streams it as UTF-8. GetKey and GetUri hand out copies and report E_PENDING until their
 * field is set.
 */
#include "driver/xps/filter/filters/watermark/dictionary_part_writer.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/utf8_converter.h"
#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/markup/unique_part_name.h"

namespace {

HRESULT CopyField(const CSysString& field, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An empty field means not yet set, and is reported as E_PENDING rather than as an empty string.
  if (field.IsEmpty()) return E_PENDING;
  *out = SysAllocString(field.Get());
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CDictionaryPartWriter::CDictionaryPartWriter(CDictionaryMarkupSource* source, LPCWSTR baseName) : source_(source) {
  if (!source) ThrowHResult(E_POINTER);
  ThrowIfFailed(MakeUniquePartName(baseName, kPartNameKindResourceDictionary, partUri_.Out()));
  ThrowIfFailed(baseName_.AssignCopy(baseName));
}

HRESULT CDictionaryPartWriter::Write(IUnknown* part, IPrintWriteStream* stream) {
  if (!part || !stream) return E_POINTER;
  HRESULT hr = source_->PrepareDictionaryMarkup();
  if (FAILED(hr)) return hr;
  CSysString markup;
  hr = source_->GetMarkup(markup.Out());
  if (FAILED(hr)) return hr;
  return GuardedCall([&] {
    CWideBuffer text;
    text.Assign(markup.Get());
    return WriteAsUtf8(&text, [stream](const BYTE* bytes, ULONG count) {
      ULONG written = 0;
      return stream->WriteBytes(bytes, count, &written);
    });
  });
}

HRESULT CDictionaryPartWriter::GetKey(BSTR* key) { return CopyField(key_, key); }

HRESULT CDictionaryPartWriter::GetUri(BSTR* uri) { return CopyField(partUri_, uri); }

HRESULT CDictionaryPartWriter::SetKey(LPCWSTR key) {
  if (IsEmptyText(key)) return E_INVALIDARG;
  // The first key, or the same key again, keeps the current part name; only a different key needs
  // a fresh name.
  if (key_.IsEmpty() || WideEquals(key_.Get(), key)) return key_.AssignCopy(key);
  CSysString renamed;
  HRESULT hr = MakeUniquePartName(baseName_.Get(), kPartNameKindResourceDictionary, renamed.Out());
  CSysString copy;
  if (SUCCEEDED(hr)) hr = copy.AssignCopy(key);
  if (FAILED(hr)) return hr;
  // Both fields are replaced only after the new name and the key copy have both succeeded, so a
  // failure keeps the old pair.
  partUri_ = std::move(renamed);
  key_ = std::move(copy);
  return S_OK;
}
