/*
 * Implements the recording consumer. Each interface call goes through Log, which appends a Record
 * and answers the result scripted for that call's kind and occurrence, or S_OK when none was
 * scripted. The occurrence is the number of earlier records of the same kind, so
 * FailAt(Call::SendFixedPage, 1, E_FAIL) makes only the second SendFixedPage fail. That failure is
 * still recorded.
 */
#include "tests/support/fake_consumer.h"

#include <algorithm>

HRESULT CFakeConsumer::Log(Call call, IUnknown* part) {
  // Counted before the push, so the first call of a kind has occurrence 0.
  const std::size_t occurrence = Count(call);
  Record record;
  record.call = call;
  record.part = part;
  const auto failure = failures_.find({call, occurrence});
  if (failure != failures_.end()) record.result = failure->second;
  records_.push_back(record);
  return record.result;
}

HRESULT CFakeConsumer::SendXpsUnknown(IUnknown* part) { return Log(Call::SendXpsUnknown, part); }
HRESULT CFakeConsumer::SendXpsDocument(IXpsDocument* document) { return Log(Call::SendXpsDocument, document); }
HRESULT CFakeConsumer::SendFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  return Log(Call::SendFixedDocumentSequence, sequence);
}
HRESULT CFakeConsumer::SendFixedDocument(IFixedDocument* document) { return Log(Call::SendFixedDocument, document); }
HRESULT CFakeConsumer::SendFixedPage(IFixedPage* page) { return Log(Call::SendFixedPage, page); }
HRESULT CFakeConsumer::CloseSender() { return Log(Call::CloseSender, nullptr); }

HRESULT CFakeConsumer::GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) {
  // Null arguments are refused before Log runs, so such calls leave no record.
  if (!uri || !part || !stream) return E_POINTER;
  *part = nullptr;
  *stream = nullptr;
  const HRESULT scripted = Log(Call::GetNewEmptyPart, nullptr);
  // This reference stays valid only until the next push into records_.
  Record& record = records_.back();
  record.uri = uri;
  record.iid = riid;
  // A scripted failure returns before any part is made, with the uri and iid still recorded.
  if (FAILED(scripted)) return scripted;

  CComPtr<IUnknown> created;
  if (IsEqualGUID(riid, IID_IPartFont)) {
    created = MakeFake<CFakeFontPart>(record.uri);
  } else if (IsEqualGUID(riid, IID_IPartResourceDictionary)) {
    created = MakeFake<CFakeResourceDictionaryPart>(record.uri);
  } else {
    record.result = E_NOINTERFACE;
    return E_NOINTERFACE;
  }
  record.part = created;
  record.stream = MakeFake<CFakeWriteStream>();
  const HRESULT hr = created->QueryInterface(riid, part);
  if (FAILED(hr)) return hr;
  IPrintWriteStream* content = record.stream;
  // The record keeps its own reference, so the caller receives an added one.
  content->AddRef();
  *stream = content;
  return S_OK;
}

void CFakeConsumer::FailAt(Call call, std::size_t occurrence, HRESULT failure) {
  failures_[{call, occurrence}] = failure;
}

std::vector<CFakeConsumer::Call> CFakeConsumer::Calls() const {
  std::vector<Call> calls;
  for (const Record& record : records_) calls.push_back(record.call);
  return calls;
}

std::size_t CFakeConsumer::Count(Call call) const {
  return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(),
                                                [call](const Record& record) { return record.call == call; }));
}
