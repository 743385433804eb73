#include "driver/xps/filter/markup/markup_handler_base.h"

#include <cstring>
#include <new>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/markup/utf8_converter.h"

CMarkupHandlerBase::CMarkupHandlerBase() : bytes_(new (std::nothrow) BYTE[kBufferSize]) {
  if (!bytes_) ThrowHResult(E_OUTOFMEMORY);
}

HRESULT CMarkupHandlerBase::WriteText(CWideBuffer* buffer, IPrintWriteStream* stream) {
  if (!buffer || !stream) return E_POINTER;
  CUtf8Converter converter(buffer);
  const BYTE* bytes = nullptr;
  ULONG count = 0;
  HRESULT hr = converter.Convert(&bytes, &count);
  if (FAILED(hr)) return hr;
  outputStream_ = stream;

  if (count > kBufferSize) {
    // Buffering cannot help a text this large: it goes out whole, after the
    // bytes that came before it. Should those be lost, writing the text
    // after the gap would only make a page that looks complete and is not.
    hr = FlushBuffer();
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    return stream->WriteBytes(bytes, count, &written);
  }
  hr = S_OK;
  if (buffered_ + count > kBufferSize) hr = FlushBuffer();
  std::memcpy(bytes_.get() + buffered_, bytes, count);
  buffered_ += count;
  return hr;
}

HRESULT CMarkupHandlerBase::FlushBuffer() {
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
