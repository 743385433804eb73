#include "driver/xps/filter/framework/print_ticket_stack.h"

#include <memory>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/framework/print_read_istream.h"
#include "driver/xps/filter/printticket/ticket_document.h"
#include "driver/xps/filter/printticket/ticket_merge.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

namespace {

// What GetPrintTicket answers for a part without a ticket of its own.
constexpr HRESULT kNoTicket = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

HRESULT CreateTicketDom(IXMLDOMDocument2** dom) {
  return CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                          reinterpret_cast<void**>(dom));
}

// The parser's reason (with line and column) for a document that did not
// load into dom; it stays as it was when there is none.
void TakeParseFault(IXMLDOMDocument2* dom, std::u16string* fault) {
  CComPtr<IXMLDOMParseError> error;
  BSTR reason = nullptr;
  if (SUCCEEDED(dom->get_parseError(&error)) && error && SUCCEEDED(error->get_reason(&reason)) && reason) {
    fault->assign(reason, SysStringLen(reason));
  }
  SysFreeString(reason);
}

// load from a stream; a document that does not parse is E_FAIL, and fault
// (when given) receives the parser's reason.
HRESULT LoadFrom(IXMLDOMDocument2* dom, IUnknown* source, std::u16string* fault) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UNKNOWN;
  value.punkVal = source;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = dom->load(value, &loaded);
  if (FAILED(hr)) return hr;
  if (loaded == VARIANT_TRUE) return S_OK;
  if (fault) TakeParseFault(dom, fault);
  return E_FAIL;
}

// A part's ticket as bytes, read forward only.
HRESULT ReadTicketBytes(IPartPrintTicket* part, std::string* bytes) {
  CComPtr<IPrintReadStream> stream;
  HRESULT hr = part->GetStream(&stream);
  if (FAILED(hr)) return hr;
  if (!stream) return E_POINTER;
  bytes->clear();
  char chunk[16384];
  for (;;) {
    ULONG read = 0;
    BOOL end = FALSE;
    hr = stream->ReadBytes(chunk, sizeof chunk, &read, &end);
    if (FAILED(hr)) return hr;
    bytes->append(chunk, read);
    if (end || read == 0) return S_OK;
  }
}

// A ticket parsed from bytes into a new DOM; a document that does not parse
// is E_FAIL, with the parser's reason in fault when it is given.
HRESULT LoadTicketBytes(const std::string& bytes, bool preserveWhiteSpace, IXMLDOMDocument2** ticket,
                        std::u16string* fault = nullptr) {
  *ticket = nullptr;
  CComPtr<IXMLDOMDocument2> dom;
  HRESULT hr = CreateTicketDom(&dom);
  if (SUCCEEDED(hr) && preserveWhiteSpace) hr = dom->put_preserveWhiteSpace(VARIANT_TRUE);
  CComPtr<IStream> stream;
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr) && !bytes.empty()) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER start{};
  if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = LoadFrom(dom, stream, fault);
  if (FAILED(hr)) return hr;
  *ticket = dom.Detach();
  return S_OK;
}

// "the print ticket NAME does not parse: REASON"; the name is left out when
// the part does not give it.
std::u16string TicketFault(IPartPrintTicket* part, const std::u16string& reason) {
  std::u16string fault = u"the print ticket ";
  BSTR uri = nullptr;
  if (SUCCEEDED(part->GetUri(&uri)) && uri) fault.append(uri, SysStringLen(uri)).append(u" ");
  SysFreeString(uri);
  return fault + u"does not parse: " + reason;
}

HRESULT DocumentStream(IXMLDOMDocument2* dom, IStream** stream) {
  return dom->QueryInterface(IidOf<IStream>(), reinterpret_cast<void**>(stream));
}

// Whether a part's own ticket selects an option of the feature, whatever
// the option. A ticket that cannot be read as a print ticket at all (its
// document cannot be built, for want of the Print Schema framework namespace
// for example) does not name the feature: whatever it carries, the merge has
// already accepted or refused it for the level, and a query that cannot be
// asked has no answer to give.
bool NamesFeature(IXMLDOMDocument2* ticket, LPCWSTR keyword) {
  try {
    CPrintTicketDocument document(ticket);
    CSysString option;
    return SUCCEEDED(document.GetFeatureOption(keyword, option.Out()));
  } catch (const CXDException&) {
    return false;
  }
}

}  // namespace

CPrintTicketStack::~CPrintTicketStack() {
  pagePartTicket_.Release();
  documentPartTicket_.Release();
  jobPartTicket_.Release();
  pageTicket_.Release();
  documentTicket_.Release();
  jobTicket_.Release();
  userTicket_.Release();
}

HRESULT CPrintTicketStack::SetUserTicket(IPrintReadStream* stream, LPCWSTR printerName) {
  if (!stream) return E_POINTER;
  if (IsEmptyText(printerName)) return E_INVALIDARG;
  CComPtr<IStream> adapter;
  HRESULT hr = CPrintReadIStream::Create(stream, &adapter);
  if (FAILED(hr)) return hr;
  userTicket_.Release();
  jobTicket_.Release();
  documentTicket_.Release();
  pageTicket_.Release();
  parseFault_.clear();
  return LoadTicket(adapter, &userTicket_, &parseFault_);
}

HRESULT CPrintTicketStack::EnterJob(IFixedDocumentSequence* sequence) {
  return GuardedCall([&] { return EnterLevel(TicketLevelJob, sequence); });
}

HRESULT CPrintTicketStack::EnterDocument(IFixedDocument* document) {
  return GuardedCall([&] { return EnterLevel(TicketLevelDocument, document); });
}

HRESULT CPrintTicketStack::EnterPage(IFixedPage* page) {
  return GuardedCall([&] { return EnterLevel(TicketLevelPage, page); });
}

// A part that answers success without a ticket is taken as a part without
// one, like the 0x80070490 answer. The part's own ticket replaces the
// level's before the merge, which may still fail.
template <typename Part>
HRESULT CPrintTicketStack::EnterLevel(TicketLevel level, Part* part) {
  if (!part) return E_POINTER;
  parseFault_.clear();
  CComPtr<IPartPrintTicket> ticket;
  HRESULT hr = part->GetPrintTicket(&ticket);
  if (hr == kNoTicket || (SUCCEEDED(hr) && !ticket)) {
    ClearLevels(level);
    return EnsureLevels(level);
  }
  if (FAILED(hr)) return hr;

  Level fields{};
  if (!GetLevel(level, &fields)) return E_INVALIDARG;
  std::string bytes;
  hr = ReadTicketBytes(ticket, &bytes);
  if (FAILED(hr)) return hr;
  IXMLDOMDocument2* parent = ParentOf(level);
  for (auto merge = merges_.begin(); merge != merges_.end(); ++merge) {
    if (merge->level != level || merge->parent.Get() != parent || merge->bytes != bytes) continue;
    *fields.own = merge->own;
    *fields.effective = merge->merged;
    Merge latest = std::move(*merge);
    merges_.erase(merge);
    merges_.push_back(std::move(latest));
    return S_OK;
  }

  Merge merge{level, parent, {}, {}, {}};
  std::u16string reason;
  hr = LoadTicketBytes(bytes, true, &merge.own, &reason);
  if (FAILED(hr)) {
    if (!reason.empty()) parseFault_ = TicketFault(ticket, reason);
    return hr;
  }
  *fields.own = merge.own;
  if (!parent) return E_PENDING;
  hr = MergeBytes(level, parent, std::move(bytes), &merge);
  if (FAILED(hr)) return hr;
  *fields.effective = merge.merged;
  if (merges_.size() >= kRememberedMerges) merges_.pop_front();
  merges_.push_back(std::move(merge));
  return S_OK;
}

IXMLDOMDocument2* CPrintTicketStack::ParentOf(TicketLevel level) const {
  switch (level) {
    case TicketLevelPage:
      return documentTicket_;
    case TicketLevelDocument:
      return jobTicket_;
    case TicketLevelJob:
      return userTicket_;
  }
  return nullptr;
}

// The merge itself reads the delta as the DOM writes it out, as it always
// has: parsed without white space, then serialised.
HRESULT CPrintTicketStack::MergeBytes(TicketLevel level, IXMLDOMDocument2* parent, std::string bytes,
                                      Merge* merge) {
  CComPtr<IXMLDOMDocument2> delta;
  HRESULT hr = LoadTicketBytes(bytes, false, &delta);
  if (FAILED(hr)) return hr;

  CComPtr<IStream> result;
  CComPtr<IStream> parentStream;
  CComPtr<IStream> deltaStream;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &result);
  if (SUCCEEDED(hr)) hr = DocumentStream(parent, &parentStream);
  if (SUCCEEDED(hr)) hr = DocumentStream(delta, &deltaStream);
  if (FAILED(hr)) return hr;

  // The parser's complaint is of no use here: the level fails with the code.
  BSTR message = nullptr;
  hr = MergePrintTicket(parentStream, deltaStream, level, result, &message);
  SysFreeString(message);
  if (FAILED(hr)) return hr;
  hr = LoadTicket(result, &merge->merged);
  if (FAILED(hr)) return hr;
  merge->bytes = std::move(bytes);
  return S_OK;
}

HRESULT CPrintTicketStack::EnsureLevels(TicketLevel level) {
  if (!userTicket_) return E_PENDING;
  struct Step {
    bool needed;
    CComPtr<IXMLDOMDocument2>* ticket;
  };
  // Each level is taken from the one above as it stands after the previous
  // step, so the steps run in this order.
  const bool document = level == TicketLevelDocument || level == TicketLevelPage;
  const bool page = level == TicketLevelPage;
  const Step steps[] = {
      {true, std::addressof(jobTicket_)},
      {document, std::addressof(documentTicket_)},
      {page, std::addressof(pageTicket_)},
  };
  IXMLDOMDocument2* above = userTicket_;
  for (const Step& step : steps) {
    if (!step.needed) break;
    if (!*step.ticket) *step.ticket = above;
    above = *step.ticket;
  }
  return S_OK;
}

HRESULT CPrintTicketStack::GetEffectiveTicket(TicketLevel level, IXMLDOMDocument2** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  const HRESULT hr = EnsureLevels(level);
  if (FAILED(hr)) return hr;
  Level fields{};
  if (!GetLevel(level, &fields) || !*fields.effective) return E_FAIL;
  *ticket = fields.effective->Get();
  return S_OK;
}

HRESULT CPrintTicketStack::IsFeatureRequested(LPCWSTR keyword, TicketLevel level, BOOL* requested) {
  if (IsEmptyText(keyword)) return S_OK;
  HRESULT hr = S_OK;
  Level fields{};
  if (!GetLevel(level, &fields)) {
    hr = E_INVALIDARG;
  } else if (fields.rank >= featureRank_ && *fields.own && NamesFeature(*fields.own, keyword)) {
    featureRank_ = fields.rank;
  }
  if (requested) *requested = featureRank_ != 0 ? TRUE : FALSE;
  return hr;
}

void CPrintTicketStack::ClearLevels(TicketLevel level) {
  pageTicket_.Release();
  if (level == TicketLevelDocument || level == TicketLevelJob) documentTicket_.Release();
  if (level == TicketLevelJob) jobTicket_.Release();
}

bool CPrintTicketStack::GetLevel(TicketLevel level, Level* fields) {
  switch (level) {
    case TicketLevelPage:
      *fields = {std::addressof(pageTicket_), std::addressof(pagePartTicket_), 1};
      return true;
    case TicketLevelDocument:
      *fields = {std::addressof(documentTicket_), std::addressof(documentPartTicket_), 2};
      return true;
    case TicketLevelJob:
      *fields = {std::addressof(jobTicket_), std::addressof(jobPartTicket_), 3};
      return true;
  }
  return false;
}

HRESULT CPrintTicketStack::LoadTicket(IStream* stream, IXMLDOMDocument2** ticket, std::u16string* fault) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  if (!stream) return E_POINTER;
  CComPtr<IXMLDOMDocument2> dom;
  HRESULT hr = CreateTicketDom(&dom);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER start{};
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = LoadFrom(dom, stream, fault);
  if (FAILED(hr)) return hr;
  *ticket = dom.Detach();
  return S_OK;
}

HRESULT CPrintTicketStack::CopyTicket(IXMLDOMDocument2* source, IXMLDOMDocument2** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!source) return E_POINTER;
  CComPtr<IStream> stream;
  const HRESULT hr = DocumentStream(source, &stream);
  if (FAILED(hr)) return hr;
  return LoadTicket(stream, copy);
}
