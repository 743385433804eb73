/*
 * Collects the rewritten page's UTF-8 in a fixed heap buffer and passes it on in large WriteBytes
 * calls. WriteText feeds WriteUtf8, which records the stream, copies the text into the buffer and
 * flushes to that stream first when the text would not fit. FlushBuffer, called from endDocument
 * as well, sends what is left to the stream recorded last.
 */
#include "driver/xps/filter/markup/markup_handler_base.h"

#include <cstring>
#include <limits>
#include <new>

#include "driver/xps/filter/common/utf8_converter.h"
#include "driver/xps/filter/common/xd_exception.h"

// The nothrow new turns a failed allocation into the HRESULT exception the constructor documents
// rather than std::bad_alloc.
CMarkupHandlerBase::CMarkupHandlerBase() : bytes_(new (std::nothrow) BYTE[kBufferSize]) {
  if (!bytes_) ThrowHResult(E_OUTOFMEMORY);
}

HRESULT CMarkupHandlerBase::WriteText(CWideBuffer* buffer, IPrintWriteStream* stream) {
  if (!buffer || !stream) return E_POINTER;
  return WriteAsUtf8(buffer, [&](const BYTE* bytes, ULONG count) {
    return WriteUtf8(std::string_view(reinterpret_cast<const char*>(bytes), count), stream);
  });
}

HRESULT CMarkupHandlerBase::WriteUtf8(std::string_view bytes, IPrintWriteStream* stream) {
  if (!stream) return E_POINTER;
  if (bytes.size() > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
  const auto count = static_cast<ULONG>(bytes.size());
  outputStream_ = stream;

  if (count > kBufferSize) {
    // Buffering cannot help a text this large: it goes out whole, after the
    // bytes that came before it. Should those be lost, writing the text
    // after the gap would only make a page that looks complete and is not.
    const HRESULT hr = FlushBuffer();
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    return stream->WriteBytes(bytes.data(), count, &written);
  }
  HRESULT hr = S_OK;
  // With 60000 bytes buffered, 10000 more would make 70000, past 65536, so the 60000 go out first
  // and the new text lands at offset 0. The flush empties the buffer even when it fails, so the
  // copy always fits; the failure is still returned.
  if (buffered_ + count > kBufferSize) hr = FlushBuffer();
  if (count > 0) std::memcpy(bytes_.get() + buffered_, bytes.data(), count);
  buffered_ += count;
  return hr;
}

HRESULT CMarkupHandlerBase::FlushBuffer() {
  // Returning early on an empty buffer also leaves outputStream_ untouched when nothing was ever
  // written.
  if (buffered_ == 0) return S_OK;
  ULONG written = 0;
  const HRESULT hr = outputStream_->WriteBytes(bytes_.get(), buffered_, &written);
  buffered_ = 0;
  return hr;
}

HRESULT CMarkupHandlerBase::endDocument() { return FlushBuffer(); }

HRESULT CMarkupHandlerBase::putDocumentLocator(ISAXLocator*) { return S_OK; }
HRESULT CMarkupHandlerBase::startDocument() { return S_OK; }
HRESULT CMarkupHandlerBase::startPrefixMapping(const WCHAR*, int, const WCHAR*, int) { return S_OK; }
HRESULT CMarkupHandlerBase::endPrefixMapping(const WCHAR*, int) { return S_OK; }
HRESULT CMarkupHandlerBase::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int,
                                         ISAXAttributes*) {
  return S_OK;
}
HRESULT CMarkupHandlerBase::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
  return S_OK;
}
HRESULT CMarkupHandlerBase::characters(const WCHAR*, int) { return S_OK; }
HRESULT CMarkupHandlerBase::ignorableWhitespace(const WCHAR*, int) { return S_OK; }
HRESULT CMarkupHandlerBase::processingInstruction(const WCHAR*, int, const WCHAR*, int) { return S_OK; }
HRESULT CMarkupHandlerBase::skippedEntity(const WCHAR*, int) { return S_OK; }
