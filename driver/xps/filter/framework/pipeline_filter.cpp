/*
 * Holds the pipeline's communicator, property bag and manager control once InitializeFilter has
 * stored them, sends FilterFinished at most once through an atomic flag, and loads the job's
 * print-ticket stack from two property-bag entries. SignalFinished and RequestShutdown do nothing
 * and PrepareTicketStack returns E_PENDING while the object each needs is still null.
 */
#include "driver/xps/filter/framework/pipeline_filter.h"

#include "driver/xps/filter/framework/scoped_variant.h"
#include "platform/pipeline/streams.h"

namespace {

constexpr LPCWSTR kPerUserPrintTicket = u"PerUserPrintTicket";
constexpr LPCWSTR kPrinterName = u"PrinterName";

}  // namespace

CPipelineFilter::~CPipelineFilter() { SignalFinished(); }

HRESULT CPipelineFilter::InitializeFilter(IInterFilterCommunicator* communicator,
                                          IPrintPipelinePropertyBag* propertyBag,
                                          IPrintPipelineManagerControl* managerControl) {
  if (!communicator || !propertyBag || !managerControl) {
    // managerControl_ is still the one from an earlier call or null, so a first call with a null
    // argument asks nobody to shut down.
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
  // exchange returns the old value, so only the first caller to reach this line sees false and
  // sends FilterFinished.
  if (finished_.exchange(true)) return;
  managerControl_->FilterFinished();
}

void CPipelineFilter::RequestShutdown(HRESULT reason) {
  if (managerControl_) managerControl_->RequestShutdown(reason, nullptr);
}

HRESULT CPipelineFilter::PrepareTicketStack() {
  if (!propertyBag_) return E_PENDING;
  CScopedVariant ticket;
  HRESULT hr = propertyBag_->GetProperty(kPerUserPrintTicket, ticket.Out());
  if (FAILED(hr)) return hr;
  CScopedVariant printer;
  hr = propertyBag_->GetProperty(kPrinterName, printer.Out());
  if (FAILED(hr)) return hr;

  if (ticket.Get().vt != VT_UNKNOWN || !ticket.Get().punkVal) return E_INVALIDARG;
  CComPtr<IPrintReadStreamFactory> factory;
  hr = ticket.Get().punkVal->QueryInterface(IidOf<IPrintReadStreamFactory>(), reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  CComPtr<IPrintReadStream> stream;
  hr = factory->GetStream(&stream);
  if (FAILED(hr)) return hr;
  // A name that is not text is no name: SetUserTicket refuses it.
  LPCWSTR name = printer.Get().vt == VT_BSTR ? printer.Get().bstrVal : nullptr;
  return ticketStack_.SetUserTicket(stream, name);
}
