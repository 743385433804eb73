#include "driver/xps/filter/framework/xps_part_filter.h"

#include <utility>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/framework/os_version.h"
#include "driver/xps/filter/framework/scoped_variant.h"
#include "platform/com/runtime.h"
#include "platform/spooler/spooler.h"

namespace {

// What the provider answers, and what the run ends with, once the job has
// been cancelled.
constexpr HRESULT kJobCancelled = HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED);

constexpr LPCWSTR kUserSecurityToken = u"UserSecurityToken";
constexpr LPCWSTR kPrinterHandle = u"PrinterHandle";
constexpr LPCWSTR kJobId = u"JobId";

// The part as interface T, or null when it does not answer T. A failed
// QueryInterface that still wrote a pointer is not trusted with a Release.
template <typename T>
CComPtr<T> QueryPart(IUnknown* part) {
  void* answer = nullptr;
  CComPtr<T> result;
  if (SUCCEEDED(part->QueryInterface(IidOf<T>(), &answer)) && answer) {
    result.Attach(static_cast<T*>(answer));
  }
  return result;
}

// Handles travel in the pointer-sized member of the VARIANT. Any other type
// would make us hand the spooler an address that is not a handle at all.
bool HoldsHandle(const VARIANT& value) { return value.vt == VT_INT_PTR || value.vt == VT_UINT_PTR; }

}  // namespace

HRESULT CXpsPartFilter::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) {
    hr = RunInApartment();
    CoUninitialize();
  }
  SignalFinished();
  return hr;
}

HRESULT CXpsPartFilter::RunInApartment() {
  HRESULT hr = GuardedCall([this] { return AcquireReaderWriter(); });
  // Without both objects the run was already ended (or never began).
  if (FAILED(hr) || !provider_ || !consumer_) return hr;
  hr = GuardedCall([this] { return PrepareTicketStack(); });
  if (FAILED(hr)) {
    GuardedCall([this] {
      failureReason_.SetPlace(u"the per-user print ticket");
      return S_OK;
    });
    WithTicketFault(hr);
    PublishFailureReason(hr);
    return hr;
  }

  hr = RunPartLoop();
  if (FAILED(hr)) hr = EndFailedRun(hr);
  consumer_->CloseSender();
  return hr;
}

HRESULT CXpsPartFilter::RunPartLoop() {
  for (;;) {
    CComPtr<IUnknown> part;
    failureReason_.Clear();
    HRESULT hr = provider_->GetXpsPart(&part);
    if (FAILED(hr)) {
      ExplainFailure(u"the previous filter could not hand out the next part");
      return hr;
    }
    // A part fetched after ShutdownOperation is dropped unsent.
    if (!part || IsFinished()) return GuardedCall([this] { return OnPartsDone(); });
    hr = GuardedCall([&] { return DispatchPart(part); });
    if (FAILED(hr)) {
      PlaceFailureAt(part);
      return hr;
    }
  }
}

HRESULT CXpsPartFilter::DispatchPart(IUnknown* part) {
  // The order matters for an object that answers more than one kind.
  if (CComPtr<IXpsDocument> document = QueryPart<IXpsDocument>(part)) return OnXpsDocument(document);
  if (CComPtr<IFixedDocumentSequence> sequence = QueryPart<IFixedDocumentSequence>(part)) {
    return OnFixedDocumentSequence(sequence);
  }
  if (CComPtr<IFixedDocument> document = QueryPart<IFixedDocument>(part)) return OnFixedDocument(document);
  if (CComPtr<IFixedPage> page = QueryPart<IFixedPage>(part)) return OnFixedPage(page);
  return consumer_->SendXpsUnknown(part);
}

HRESULT CXpsPartFilter::EndFailedRun(HRESULT failure) {
  // The pipeline asked us to stop: whatever failed on the way out is moot.
  if (IsFinished()) return S_OK;
  if (failure == kJobCancelled) {
    DrainProvider();
    RequestShutdown(kJobCancelled);
    return kJobCancelled;
  }
  PublishFailureReason(failure);
  return EndFailedJob(failure);
}

// Where the platform expects it, a failed job is deleted as its user. A
// deletion the spooler refused (or that could not be attempted) must not
// pass for success: the partial output would be kept, so the pipeline is
// asked to shut down with the original failure instead.
HRESULT CXpsPartFilter::EndFailedJob(HRESULT failure) {
  if (IsVersion6NoServicePack()) {
    const HRESULT removed = GuardedCall([this] { return RemoveJob(); });
    if (removed == S_FALSE) return removed;
  }
  RequestShutdown(failure);
  return failure;
}

void CXpsPartFilter::ExplainFailure(std::u16string_view reason) noexcept {
  GuardedCall([&] {
    failureReason_.SetDetail(std::u16string(reason));
    return S_OK;
  });
}

HRESULT CXpsPartFilter::WithTicketFault(HRESULT hr) noexcept {
  if (FAILED(hr)) ExplainFailure(TicketStack().ParseFault());
  return hr;
}

void CXpsPartFilter::PlaceFailureAt(IUnknown* part) noexcept {
  GuardedCall([&] {
    CComPtr<IPartBase> base = QueryPart<IPartBase>(part);
    BSTR uri = nullptr;
    if (base && SUCCEEDED(base->GetUri(&uri)) && uri) failureReason_.SetPlace(std::u16string(uri, SysStringLen(uri)));
    SysFreeString(uri);
    return S_OK;
  });
}

// The bag copies the text; a reason that cannot be made or stored leaves
// the failure's code as all the pipeline learns.
void CXpsPartFilter::PublishFailureReason(HRESULT failure) noexcept {
  IPrintPipelinePropertyBag* bag = PropertyBag();
  if (!bag) return;
  GuardedCall([&] {
    const std::u16string reason = failureReason_.Describe(failure);
    CScopedVariant value;
    VARIANT* text = value.Out();
    text->vt = VT_BSTR;
    text->bstrVal = SysAllocStringLen(reason.data(), static_cast<UINT>(reason.size()));
    if (!text->bstrVal) return E_OUTOFMEMORY;
    return bag->AddProperty(kFilterFailureReason, &value.Get());
  });
}

void CXpsPartFilter::DrainProvider() {
  for (;;) {
    CComPtr<IUnknown> part;
    if (FAILED(provider_->GetXpsPart(&part)) || !part) return;
  }
}

HRESULT CXpsPartFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  const HRESULT hr = WithTicketFault(TicketStack().EnterDocument(document));
  if (FAILED(hr)) return hr;
  return consumer_->SendFixedDocument(document);
}

HRESULT CXpsPartFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  const HRESULT hr = WithTicketFault(TicketStack().EnterJob(sequence));
  if (FAILED(hr)) return hr;
  return consumer_->SendFixedDocumentSequence(sequence);
}

HRESULT CXpsPartFilter::OnXpsDocument(IXpsDocument* document) {
  if (!document) return E_POINTER;
  return consumer_->SendXpsDocument(document);
}

HRESULT CXpsPartFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  return consumer_->SendFixedPage(page);
}

HRESULT CXpsPartFilter::OnPartsDone() { return S_OK; }

HRESULT CXpsPartFilter::AcquireReaderWriter() {
  provider_.Release();
  consumer_.Release();
  IInterFilterCommunicator* communicator = Communicator();
  if (!communicator) return E_PENDING;

  CComPtr<IUnknown> reader;
  CComPtr<IUnknown> writer;
  HRESULT hr = communicator->RequestReader(reinterpret_cast<void**>(&reader));
  if (FAILED(hr)) return hr;
  hr = communicator->RequestWriter(reinterpret_cast<void**>(&writer));
  if (FAILED(hr)) return hr;

  // The provider is checked first; the consumer only when the provider is one.
  CComPtr<IXpsDocumentProvider> provider;
  CComPtr<IXpsDocumentConsumer> consumer;
  if (reader) provider = QueryPart<IXpsDocumentProvider>(reader);
  if (provider && writer) consumer = QueryPart<IXpsDocumentConsumer>(writer);
  if (!provider || !consumer) return EndFailedJob(E_FAIL);

  provider_ = std::move(provider);
  consumer_ = std::move(consumer);
  return hr;
}

HRESULT CXpsPartFilter::RemoveJob() {
  IPrintPipelinePropertyBag* bag = PropertyBag();
  if (!bag) return E_PENDING;

  CScopedVariant token;
  HANDLE user = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(bag->GetProperty(kUserSecurityToken, token.Out())) && HoldsHandle(token.Get())) {
    user = token.Get().byref;
  }

  CScopedVariant printer;
  HRESULT hr = bag->GetProperty(kPrinterHandle, printer.Out());
  if (FAILED(hr)) return hr;
  if (!HoldsHandle(printer.Get())) return E_INVALIDARG;

  CScopedVariant job;
  hr = bag->GetProperty(kJobId, job.Out());
  if (FAILED(hr)) return hr;
  if (job.Get().vt != VT_UI4) return E_INVALIDARG;

  // The job is deleted with the submitting user's rights; without a usable
  // token the impersonation fails and the spooler judges our own rights.
  ImpersonateLoggedOnUser(user);
  const BOOL deleted = SetJobW(printer.Get().byref, job.Get().ulVal, 0, nullptr, JOB_CONTROL_DELETE);
  RevertToSelf();
  return deleted ? S_FALSE : S_OK;
}
