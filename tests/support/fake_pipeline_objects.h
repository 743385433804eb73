#pragma once
// The pipeline objects a filter is initialised with: property bag, manager
// control and inter-filter communicator.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/pipeline/filter.h"
#include "tests/support/fake_unknown.h"

// A property bag over a map. GetProperty records every name asked for, in
// order, and answers a copy of the value (strings duplicated, references
// added) or HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for an unknown name; a name
// can be made to fail with a given HRESULT. Used on one thread.
class CFakePropertyBag final : public CFakeUnknown<IPrintPipelinePropertyBag> {
 public:
  ~CFakePropertyBag() override;

  HRESULT AddProperty(LPCWSTR name, const VARIANT* value) override;
  // The out VARIANT need not be initialised: it is overwritten.
  HRESULT GetProperty(LPCWSTR name, VARIANT* value) override;
  BOOL DeleteProperty(LPCWSTR name) override;

  // Convenience setters for the types the pipeline uses.
  void SetHandle(const std::u16string& name, void* handle);     // VT_INT_PTR
  void SetUInt32(const std::u16string& name, ULONG value);      // VT_UI4
  void SetString(const std::u16string& name, LPCWSTR text);     // VT_BSTR
  void SetUnknown(const std::u16string& name, IUnknown* object);  // VT_UNKNOWN
  // GetProperty of name answers failure from now on.
  void FailProperty(const std::u16string& name, HRESULT failure);

  // Every name GetProperty was asked for, in order.
  const std::vector<std::u16string>& Requests() const { return requests_; }

 private:
  void Store(const std::u16string& name, const VARIANT& value);

  std::map<std::u16string, VARIANT> values_;
  std::map<std::u16string, HRESULT> failures_;
  std::vector<std::u16string> requests_;
};

// Records RequestShutdown and FilterFinished. Safe to call from any thread:
// ShutdownOperation reaches it from the pipeline's thread while the run
// goes on on the filter's own.
class CFakeManagerControl final : public CFakeUnknown<IPrintPipelineManagerControl> {
 public:
  HRESULT RequestShutdown(HRESULT reason, IImgErrorInfo* errorInfo) override;
  HRESULT FilterFinished() override;

  int ShutdownRequests() const { return shutdownRequests_.load(); }
  int FilterFinishedCalls() const { return filterFinished_.load(); }
  // The reasons given to RequestShutdown, in order.
  std::vector<HRESULT> ShutdownReasons() const;
  // Whether any RequestShutdown came with error information.
  bool ErrorInfoGiven() const { return errorInfoGiven_.load(); }

 private:
  std::atomic<int> shutdownRequests_{0};
  std::atomic<int> filterFinished_{0};
  std::atomic<bool> errorInfoGiven_{false};
  mutable std::mutex lock_;
  std::vector<HRESULT> reasons_;
};

// Hands out the reader and the writer it was given (any objects: they need
// not be an XPS provider and consumer) as IUnknown pointers with a reference;
// either request can be made to fail. Used on one thread.
class CFakeCommunicator final : public CFakeUnknown<IInterFilterCommunicator> {
 public:
  CFakeCommunicator(IUnknown* reader, IUnknown* writer) : reader_(reader), writer_(writer) {}

  HRESULT RequestReader(void** reader) override;
  HRESULT RequestWriter(void** writer) override;

  void SetReader(IUnknown* reader) { reader_ = reader; }
  void SetWriter(IUnknown* writer) { writer_ = writer; }
  void FailRequestReaderWith(HRESULT failure) { readerFailure_ = failure; }
  void FailRequestWriterWith(HRESULT failure) { writerFailure_ = failure; }

  int ReaderRequests() const { return readerRequests_; }
  int WriterRequests() const { return writerRequests_; }

 private:
  CComPtr<IUnknown> reader_;
  CComPtr<IUnknown> writer_;
  HRESULT readerFailure_ = S_OK;
  HRESULT writerFailure_ = S_OK;
  int readerRequests_ = 0;
  int writerRequests_ = 0;
};
