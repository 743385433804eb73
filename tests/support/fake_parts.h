#pragma once
// Fake XPS parts of every kind the filter meets, for scripting a provider and
// for receiving the consumer's new parts.
//
// Every part with content (IPartBase) has a name and bytes; GetStream hands
// out a fresh CFakeReadStream over the bytes from their start, and the
// streams handed out are kept for inspection. The parts that carry a print
// ticket answer GetPrintTicket with the ticket set on them, or
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when they have none.

#include <string>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/pipeline/xps_parts.h"
#include "tests/support/fake_streams.h"
#include "tests/support/fake_unknown.h"

// An object that answers no interface but IUnknown: a part of a kind the
// filter does not know, or a reader/writer that is not an XPS one.
class CFakeUnknownPart final : public CFakeUnknown<IUnknown> {};

// The IPartBase operations, for any part interface derived from it.
template <typename Interface>
class CFakePartBase : public CFakeUnknown<Interface, IPartBase> {
 public:
  explicit CFakePartBase(std::u16string uri = u"", std::string content = "")
      : uri_(std::move(uri)), content_(std::move(content)) {}

  HRESULT GetUri(BSTR* uri) override {
    if (!uri) return E_POINTER;
    *uri = SysAllocStringLen(uri_.data(), static_cast<UINT>(uri_.size()));
    return *uri ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetStream(IPrintReadStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    if (FAILED(streamFailure_)) return streamFailure_;
    CComPtr<CFakeReadStream> created = MakeFake<CFakeReadStream>(content_);
    streams_.push_back(created);
    *stream = created.Detach();
    return S_OK;
  }
  HRESULT GetPartCompression(EXpsCompressionOptions* compression) override {
    if (!compression) return E_POINTER;
    *compression = compression_;
    return S_OK;
  }
  HRESULT SetPartCompression(EXpsCompressionOptions compression) override {
    compression_ = compression;
    return S_OK;
  }

  const std::u16string& Uri() const { return uri_; }
  const std::string& Content() const { return content_; }
  void FailGetStreamWith(HRESULT failure) { streamFailure_ = failure; }
  // Every read stream handed out, in order.
  const std::vector<CComPtr<CFakeReadStream>>& Streams() const { return streams_; }

 private:
  std::u16string uri_;
  std::string content_;
  EXpsCompressionOptions compression_ = Compression_Normal;
  HRESULT streamFailure_ = S_OK;
  std::vector<CComPtr<CFakeReadStream>> streams_;
};

class CFakePrintTicketPart final : public CFakePartBase<IPartPrintTicket> {
 public:
  using CFakePartBase::CFakePartBase;
};

// The print-ticket operations of the sequence, the document and the page.
template <typename Interface>
class CFakeTicketedPart : public CFakePartBase<Interface> {
 public:
  using CFakePartBase<Interface>::CFakePartBase;

  HRESULT GetPrintTicket(IPartPrintTicket** ticket) override {
    ++ticketRequests_;
    if (!ticket) return E_POINTER;
    *ticket = nullptr;
    if (FAILED(ticketFailure_)) return ticketFailure_;
    if (!ticket_) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return ticket_.CopyTo(ticket);
  }
  HRESULT SetPrintTicket(IPartPrintTicket* ticket) override {
    ticket_ = ticket;
    return S_OK;
  }

  // GetPrintTicket fails with failure instead of answering.
  void FailGetPrintTicketWith(HRESULT failure) { ticketFailure_ = failure; }
  int TicketRequests() const { return ticketRequests_; }

 private:
  CComPtr<IPartPrintTicket> ticket_;
  HRESULT ticketFailure_ = S_OK;
  int ticketRequests_ = 0;
};

class CFakeFixedDocumentSequence final : public CFakeTicketedPart<IFixedDocumentSequence> {
 public:
  using CFakeTicketedPart::CFakeTicketedPart;
};

class CFakeFixedDocument final : public CFakeTicketedPart<IFixedDocument> {
 public:
  using CFakeTicketedPart::CFakeTicketedPart;
};

// A fixed page. GetWriteStream hands out a new CFakeWriteStream at each call
// (all kept); SetPagePart records each resource attached, in order, and
// GetPagePart, DeleteResource and the part iterator work on those by the
// name the part reports through IPartBase.
class CFakeFixedPage final : public CFakeTicketedPart<IFixedPage> {
 public:
  using CFakeTicketedPart::CFakeTicketedPart;

  HRESULT GetPagePart(LPCWSTR uri, IUnknown** part) override;
  HRESULT GetWriteStream(IPrintWriteStream** stream) override;
  HRESULT SetPagePart(IUnknown* part) override;
  HRESULT DeleteResource(LPCWSTR uri) override;
  HRESULT GetXpsPartIterator(IXpsPartIterator** iterator) override;

  void FailGetWriteStreamWith(HRESULT failure) { writeStreamFailure_ = failure; }
  void FailSetPagePartWith(HRESULT failure) { pagePartFailure_ = failure; }
  const std::vector<CComPtr<CFakeWriteStream>>& WriteStreams() const { return writeStreams_; }
  // The resources attached, in the order SetPagePart received them.
  const std::vector<CComPtr<IUnknown>>& PageParts() const { return pageParts_; }

 private:
  HRESULT writeStreamFailure_ = S_OK;
  HRESULT pagePartFailure_ = S_OK;
  std::vector<CComPtr<CFakeWriteStream>> writeStreams_;
  std::vector<CComPtr<IUnknown>> pageParts_;
};

class CFakeXpsDocument final : public CFakeUnknown<IXpsDocument> {
 public:
  // The thumbnail set last; ERROR_NOT_FOUND when none was set.
  HRESULT GetThumbnail(IPartThumbnail** thumbnail) override;
  HRESULT SetThumbnail(IPartThumbnail* thumbnail) override;

 private:
  CComPtr<IPartThumbnail> thumbnail_;
};

// The consumer's new font part; records the font options set on it.
class CFakeFontPart final : public CFakePartBase<IPartFont> {
 public:
  using CFakePartBase::CFakePartBase;

  HRESULT GetFontProperties(BSTR* contentType, EXpsFontOptions* options) override;
  HRESULT SetFontContent(BSTR contentType) override;
  HRESULT SetFontOptions(EXpsFontOptions options) override;

  // Every SetFontOptions value, in order.
  const std::vector<EXpsFontOptions>& FontOptionsSet() const { return optionsSet_; }

 private:
  std::u16string contentType_ = u"application/vnd.ms-package.obfuscated-opentype";
  std::vector<EXpsFontOptions> optionsSet_;
};

class CFakeResourceDictionaryPart final : public CFakePartBase<IPartResourceDictionary> {
 public:
  using CFakePartBase::CFakePartBase;
};
