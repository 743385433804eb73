#include "driver/xps/filter/common/utf8_stream_writer.h"

#include "driver/xps/filter/common/utf8_converter.h"

HRESULT WriteUtf8ToSequentialStream(CWideBuffer* buffer, ISequentialStream* stream) {
  if (!buffer || !stream) return E_POINTER;
  CUtf8Converter converter(buffer);
  const BYTE* bytes = nullptr;
  ULONG count = 0;
  const HRESULT hr = converter.Convert(&bytes, &count);
  if (FAILED(hr)) return hr;
  return stream->Write(bytes, count, nullptr);
}
