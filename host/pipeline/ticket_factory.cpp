/*
 * Each GetStream wraps the shared ticket bytes in a new memory source and stream, so each one
 * starts at offset 0.
 */
#include "host/pipeline/ticket_factory.h"

#include <new>

#include "host/pipeline/read_stream.h"

HRESULT CHostTicketFactory::GetStream(IPrintReadStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  try {
    *stream = new CHostReadStream(job_, std::make_unique<CMemorySource>(ticket_));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
