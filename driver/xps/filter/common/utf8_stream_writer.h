#pragma once
// WriteUtf8ToSequentialStream: writes a text as UTF-8, in one Write, to a
// stream (the merged print ticket leaves this way).

#include "driver/xps/filter/common/wide_buffer.h"
#include "platform/com/stream.h"

// E_POINTER for a null argument; E_FAIL for an empty text (nothing is
// written); otherwise the first failure of the conversion, or the result of
// the Write. The stream's count of bytes written is not checked: a stream
// that accepts fewer bytes than asked must fail the Write.
HRESULT WriteUtf8ToSequentialStream(CWideBuffer* buffer, ISequentialStream* stream);
