#include "driver/xps/filter/framework/pipeline_filter.h"

CPipelineFilter::~CPipelineFilter() { SignalFinished(); }

HRESULT CPipelineFilter::InitializeFilter(IInterFilterCommunicator* communicator,
                                          IPrintPipelinePropertyBag* propertyBag,
                                          IPrintPipelineManagerControl* managerControl) {
  if (!communicator || !propertyBag || !managerControl) {
    RequestShutdown(E_POINTER);
    return E_POINTER;
  }
  communicator_ = communicator;
  managerControl_ = managerControl;
  propertyBag_ = propertyBag;
  return S_OK;
}

HRESULT CPipelineFilter::ShutdownOperation() {
  SignalFinished();
  return S_OK;
}

void CPipelineFilter::SignalFinished() {
  if (!managerControl_) return;
  if (finished_.exchange(true)) return;
  managerControl_->FilterFinished();
}

void CPipelineFilter::RequestShutdown(HRESULT reason) {
  if (managerControl_) managerControl_->RequestShutdown(reason, nullptr);
}
