/*
 * Walks a fixed vector of resource records by index; Current wraps the record at the index in a
 * new resource object and returns it with its name.
 */
#include "host/pipeline/part_iterator.h"

#include "host/pipeline/resource_parts.h"
#include "host/pipeline/wide_text.h"

CHostPartIterator::CHostPartIterator(std::shared_ptr<CJobContext> job,
                                     std::vector<std::shared_ptr<PartRecord>> resources)
    : job_(std::move(job)), resources_(std::move(resources)) {}

HRESULT CHostPartIterator::Current(BSTR* uri, IUnknown** part) {
  if (!uri || !part) return E_POINTER;
  *uri = nullptr;
  *part = nullptr;
  // Checked before HostCall, so reading past the end is not recorded as an error.
  if (next_ >= resources_.size()) return kHrNotFound;
  return HostCall(*job_, [&] {
    IUnknown* object = CreateResourceObject(job_, resources_[next_]);
    *uri = AllocWideString(resources_[next_]->name);
    if (!*uri) {
      // When the name cannot be allocated, the object just made is released so the caller receives
      // nothing.
      object->Release();
      return E_OUTOFMEMORY;
    }
    *part = object;
    return S_OK;
  });
}
