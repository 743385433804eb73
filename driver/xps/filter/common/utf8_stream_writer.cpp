/*
 * Sends a CWideBuffer's text to an ISequentialStream as UTF-8 in one Write, after checking both
 * pointers.
 */
#include "driver/xps/filter/common/utf8_stream_writer.h"

#include "driver/xps/filter/common/utf8_converter.h"

HRESULT WriteUtf8ToSequentialStream(CWideBuffer* buffer, ISequentialStream* stream) {
  if (!buffer || !stream) return E_POINTER;
  return WriteAsUtf8(buffer, [stream](const BYTE* bytes, ULONG count) { return stream->Write(bytes, count, nullptr); });
}
