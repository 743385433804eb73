/*
 * Implements the property bag, manager control and communicator fakes. The bag keeps its own
 * VARIANT copies in a map, releases them on delete and on destruction, and answers GetProperty
 * from that map after consulting a per-name failure table. Each typed setter builds a local
 * VARIANT and passes it through Store. The manager control counts calls and keeps shutdown reasons
 * under a mutex. The communicator counts each request before it checks the out pointer or a
 * scripted failure.
 */
#include "tests/support/fake_pipeline_objects.h"

CFakePropertyBag::~CFakePropertyBag() {
  for (auto& [name, value] : values_) VariantClear(&value);
}

void CFakePropertyBag::Store(const std::u16string& name, const VARIANT& value) {
  // VariantCopy clears whatever the slot held before copying, so setting a name twice replaces the
  // old value and releases it.
  VariantCopy(&values_[name], &value);  // a new slot is value-initialised: VT_EMPTY
}

HRESULT CFakePropertyBag::AddProperty(LPCWSTR name, const VARIANT* value) {
  if (!name || !value) return E_POINTER;
  Store(name, *value);
  return S_OK;
}

HRESULT CFakePropertyBag::GetProperty(LPCWSTR name, VARIANT* value) {
  if (!name || !value) return E_POINTER;
  // Recorded before any check, so a failing name and a missing name both still appear in Requests.
  requests_.emplace_back(name);
  // Leaves value VT_EMPTY on both failure returns below.
  VariantInit(value);
  // A scripted failure takes precedence over a stored value of the same name.
  const auto failure = failures_.find(name);
  if (failure != failures_.end()) return failure->second;
  const auto found = values_.find(name);
  if (found == values_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return VariantCopy(value, &found->second);
}

BOOL CFakePropertyBag::DeleteProperty(LPCWSTR name) {
  if (!name) return FALSE;
  const auto found = values_.find(name);
  if (found == values_.end()) return FALSE;
  // The held string or reference is released before the slot is erased, so nothing the bag owned
  // outlives the property.
  VariantClear(&found->second);
  values_.erase(found);
  return TRUE;
}

void CFakePropertyBag::SetHandle(const std::u16string& name, void* handle) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_INT_PTR;
  value.byref = handle;
  Store(name, value);
}

void CFakePropertyBag::SetUInt32(const std::u16string& name, ULONG number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  Store(name, value);
}

void CFakePropertyBag::SetString(const std::u16string& name, LPCWSTR text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  Store(name, value);
  // Store made its own copy, so the local BSTR is freed here; SetUnknown needs no such clear
  // because it never added a reference.
  VariantClear(&value);
}

void CFakePropertyBag::SetUnknown(const std::u16string& name, IUnknown* object) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UNKNOWN;
  value.punkVal = object;  // borrowed: Store adds the bag's own reference
  Store(name, value);
}

void CFakePropertyBag::FailProperty(const std::u16string& name, HRESULT failure) { failures_[name] = failure; }

HRESULT CFakeManagerControl::RequestShutdown(HRESULT reason, IImgErrorInfo* errorInfo) {
  if (errorInfo) errorInfoGiven_ = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the vector needs the lock; the counters are atomics.
    reasons_.push_back(reason);
  }
  ++shutdownRequests_;
  return S_OK;
}

HRESULT CFakeManagerControl::FilterFinished() {
  ++filterFinished_;
  return S_OK;
}

std::vector<HRESULT> CFakeManagerControl::ShutdownReasons() const {
  std::lock_guard<std::mutex> hold(lock_);
  return reasons_;
}

HRESULT CFakeCommunicator::RequestReader(void** reader) {
  ++readerRequests_;
  // Counted before the null check, so a call with a null out pointer still shows in
  // ReaderRequests.
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (FAILED(readerFailure_)) return readerFailure_;
  // CopyTo gives the caller a reference of its own to the held reader.
  return reader_.CopyTo(reinterpret_cast<IUnknown**>(reader));
}

HRESULT CFakeCommunicator::RequestWriter(void** writer) {
  ++writerRequests_;
  if (!writer) return E_POINTER;
  *writer = nullptr;
  // A scripted failure returns with *writer already set to null.
  if (FAILED(writerFailure_)) return writerFailure_;
  return writer_.CopyTo(reinterpret_cast<IUnknown**>(writer));
}
