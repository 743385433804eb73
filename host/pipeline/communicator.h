#pragma once
// CHostCommunicator: gives the filter its neighbours, the provider of the
// job's parts and the consumer that writes them.

#include "platform/com/comptr.h"
#include "platform/com/object.h"
#include "platform/pipeline/filter.h"
#include "platform/pipeline/xps_parts.h"

class CHostCommunicator final : public CPlatformObject<IInterFilterCommunicator> {
 public:
  CHostCommunicator(IXpsDocumentProvider* provider, IXpsDocumentConsumer* consumer)
      : provider_(provider), consumer_(consumer) {}

  // The out value receives the provider (IXpsDocumentProvider) with a reference.
  HRESULT RequestReader(void** reader) override { return Hand(provider_, reader); }
  // The out value receives the consumer (IXpsDocumentConsumer) with a reference.
  HRESULT RequestWriter(void** writer) override { return Hand(consumer_, writer); }

 private:
  template <typename T>
  static HRESULT Hand(const CComPtr<T>& object, void** out) {
    if (!out) return E_POINTER;
    *out = object.Get();
    object->AddRef();
    return S_OK;
  }

  CComPtr<IXpsDocumentProvider> provider_;
  CComPtr<IXpsDocumentConsumer> consumer_;
};
