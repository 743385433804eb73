#pragma once
// CFakeConsumer: records everything the filter sends on, in order.
//
// Every call is recorded with the part it received (a reference is kept)
// and its result, also when it was scripted to fail. GetNewEmptyPart makes a
// CFakeFontPart for IID_IPartFont and a CFakeResourceDictionaryPart for
// IID_IPartResourceDictionary (E_NOINTERFACE for anything else), each with a
// new CFakeWriteStream; both are kept in the record. Used on one thread.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pipeline/xps_parts.h"
#include "tests/support/fake_parts.h"
#include "tests/support/fake_streams.h"
#include "tests/support/fake_unknown.h"

class CFakeConsumer final : public CFakeUnknown<IXpsDocumentConsumer> {
 public:
  enum class Call {
    SendXpsUnknown,
    SendXpsDocument,
    SendFixedDocumentSequence,
    SendFixedDocument,
    SendFixedPage,
    CloseSender,
    GetNewEmptyPart,
  };

  struct Record {
    Call call;
    CComPtr<IUnknown> part;            // the part sent or created; null for CloseSender
    HRESULT result = S_OK;
    std::u16string uri;                // GetNewEmptyPart
    IID iid = GUID_NULL;               // GetNewEmptyPart
    CComPtr<CFakeWriteStream> stream;  // GetNewEmptyPart
  };

  HRESULT SendXpsUnknown(IUnknown* part) override;
  HRESULT SendXpsDocument(IXpsDocument* document) override;
  HRESULT SendFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT SendFixedDocument(IFixedDocument* document) override;
  HRESULT SendFixedPage(IFixedPage* page) override;
  HRESULT CloseSender() override;
  HRESULT GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override;

  // The call of this kind with this index (from 0) answers failure.
  void FailAt(Call call, std::size_t occurrence, HRESULT failure);

  const std::vector<Record>& Records() const { return records_; }
  // The kinds of call, in order.
  std::vector<Call> Calls() const;
  std::size_t Count(Call call) const;

 private:
  HRESULT Log(Call call, IUnknown* part);

  std::vector<Record> records_;
  std::map<std::pair<Call, std::size_t>, HRESULT> failures_;
};
