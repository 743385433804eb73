/*
 * Parses a base and a delta ticket into new DOMs and picks the result from which roots have child
 * nodes. When both have content, the delta is merged into the base. The result then has its qx and
 * qxdm prefixes freed, is cut to the requested scope and is written back as UTF-8.
 * MergePrintTicket checks the streams, runs this under GuardedCall, and either hands the parse
 * complaint to the caller or frees it. Namespaces are reconciled before the walk, and prefixes are
 * reserved before the scoped document is built.
 */
#include "driver/xps/filter/printticket/ticket_merge.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/utf8_stream_writer.h"
#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/printticket/merge_namespaces.h"
#include "driver/xps/filter/printticket/merge_walk.h"
#include "driver/xps/filter/printticket/scope_filter.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

namespace {

// Parse and write both work from offset zero, so a stream the caller has already moved is rewound;
// the new position is not reported.
HRESULT SeekToStart(IStream* stream) {
  LARGE_INTEGER start{};
  return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

// "MergePrintTicket IXMLDOMParseError: (ErrCode)%x (Reason)%s\n" from the
// document's last parse error; S_FALSE when the parser cannot say.
HRESULT DescribeParseError(IXMLDOMDocument2* dom, BSTR* message) {
  CComPtr<IXMLDOMParseError> error;
  // A missing error object or a failing getter gives S_FALSE and leaves *message untouched, so
  // ParseTicketStream still ends with E_FAIL.
  if (FAILED(dom->get_parseError(&error)) || !error) return S_FALSE;
  LONG code = 0;
  BSTR reason = nullptr;
  if (FAILED(error->get_errorCode(&code)) || FAILED(error->get_reason(&reason))) return S_FALSE;
  CWideBuffer text;
  text.Format(u"MergePrintTicket IXMLDOMParseError: (ErrCode)%x (Reason)%s\n", static_cast<unsigned>(code),
              reason ? reason : u"");
  SysFreeString(reason);
  *message = SysAllocString(text.Text());
  return *message ? S_OK : E_OUTOFMEMORY;
}

// The scoped document declares the private namespaces under "qx" and "qxdm"
// when the result lacks them; whichever ticket the result is, those prefixes
// are freed first, so that its own qx: and qxdm: names keep their meaning.
HRESULT ReserveResultPrefixes(IXMLDOMDocument2* result) {
  CComPtr<IXMLDOMElement> root;
  HRESULT hr = FindTicketRoot(result, &root);
  if (FAILED(hr)) return hr;
  CNamespaceTable table;
  hr = CollectNamespaces(table, root);
  return FAILED(hr) ? hr : ReserveCanonicalPrefixes(root, table);
}

// Merges the delta into the base in place: namespaces first, then the walk.
HRESULT MergeInto(IXMLDOMDocument2* base, IXMLDOMDocument2* delta) {
  HRESULT hr = ReconcileNamespaces(base, delta);
  if (FAILED(hr)) return hr;
  // The merge document is built over the base only after its declarations have been reconciled
  // with the delta's.
  CMergeTicketDocument baseDoc(base);
  hr = MergeDeltaInto(baseDoc, delta);
  // Any success code from the walk is reported as S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT RunMerge(IStream* baseStream, IStream* deltaStream, LONG scope, IStream* resultStream, BSTR* message) {
  CComPtr<IXMLDOMDocument2> base;
  CComPtr<IXMLDOMDocument2> delta;
  // Any parse failure maps to the matching format error. When the base fails, the delta is never
  // parsed and message holds the base's complaint.
  if (FAILED(ParseTicketStream(baseStream, &base, message))) return E_PRINTTICKET_FORMAT;
  if (FAILED(ParseTicketStream(deltaStream, &delta, message))) return E_DELTA_PRINTTICKET_FORMAT;

  MergeInputCase inputCase = MergeNeither;
  HRESULT hr = ClassifyMergeInputs(base, delta, &inputCase);
  if (FAILED(hr)) return hr;
  // result borrows one of the two documents; base and delta keep both alive until RunMerge
  // returns.
  IXMLDOMDocument2* result = base;
  switch (inputCase) {
    case MergeBoth:
      hr = MergeInto(base, delta);
      if (FAILED(hr)) return hr;
      break;
    case MergeDeltaOnly:
      result = delta;
      break;
    case MergeBaseOnly:
      break;
    // With no content on either side, the base is written as it stands, without prefix reservation
    // or scope filtering.
    case MergeNeither: {
      hr = WriteTicketStream(base, resultStream);
      return FAILED(hr) ? hr : S_PT_NO_CONFLICT;
    }
  }
  hr = ReserveResultPrefixes(result);
  if (FAILED(hr)) return hr;
  {
    CScopedTicketDocument scoped(result);
    hr = scoped.FilterScope(scope);
    if (FAILED(hr)) return hr;
  }
  hr = WriteTicketStream(result, resultStream);
  return FAILED(hr) ? hr : S_PT_NO_CONFLICT;
}

}  // namespace

HRESULT MergePrintTicket(IStream* baseStream, IStream* deltaStream, LONG scope, IStream* resultStream, BSTR* message) {
  // message is nulled first so that it is null on the E_POINTER return too.
  if (message) *message = nullptr;
  if (!baseStream || !deltaStream || !resultStream) return E_POINTER;
  BSTR complaint = nullptr;
  // The complaint is passed on whatever hr is; with a null message it is freed here instead.
  const HRESULT hr = GuardedCall([&] { return RunMerge(baseStream, deltaStream, scope, resultStream, &complaint); });
  if (message) {
    *message = complaint;
  } else {
    SysFreeString(complaint);
  }
  return hr;
}

HRESULT ParseTicketStream(IStream* stream, IXMLDOMDocument2** dom, BSTR* message) {
  if (!dom) return E_POINTER;
  *dom = nullptr;
  if (!stream) return E_POINTER;
  CComPtr<IXMLDOMDocument2> parsed;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                                reinterpret_cast<void**>(&parsed));
  if (SUCCEEDED(hr)) hr = SeekToStart(stream);
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The VARIANT borrows stream without AddRef and is never cleared, so no reference is released
  // for it.
  source.punkVal = stream;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = parsed->load(source, &loaded);
  if (FAILED(hr)) return hr;
  // load can return success yet report the document unloaded. Out-of-memory while describing the
  // error passes through; every other outcome becomes E_FAIL.
  if (loaded != VARIANT_TRUE) {
    if (message) hr = GuardedCall([&] { return DescribeParseError(parsed, message); });
    return hr == E_OUTOFMEMORY ? hr : E_FAIL;
  }
  *dom = parsed.Detach();
  return S_OK;
}

HRESULT WriteTicketStream(IXMLDOMDocument2* dom, IStream* stream) {
  if (!dom || !stream) return E_POINTER;
  HRESULT hr = SeekToStart(stream);
  if (FAILED(hr)) return hr;
  BSTR xml = nullptr;
  hr = dom->get_xml(&xml);
  if (FAILED(hr)) return hr;
  hr = GuardedCall([&] {
    CWideBuffer text;
    text.Assign(xml);
    return WriteUtf8ToSequentialStream(&text, stream);
  });
  // The XML string is freed whether or not the write succeeded.
  SysFreeString(xml);
  return hr;
}

HRESULT ClassifyMergeInputs(IXMLDOMDocument2* baseDom, IXMLDOMDocument2* deltaDom, MergeInputCase* inputCase) {
  if (!inputCase) return E_POINTER;
  CComPtr<IXMLDOMElement> baseRoot;
  CComPtr<IXMLDOMElement> deltaRoot;
  HRESULT hr = FindTicketRoot(baseDom, &baseRoot);
  if (SUCCEEDED(hr)) hr = FindTicketRoot(deltaDom, &deltaRoot);
  if (FAILED(hr)) return hr;
  VARIANT_BOOL baseHasContent = VARIANT_FALSE;
  VARIANT_BOOL deltaHasContent = VARIANT_FALSE;
  // Any child node counts as content, a comment included.
  hr = baseRoot->hasChildNodes(&baseHasContent);
  if (SUCCEEDED(hr)) hr = deltaRoot->hasChildNodes(&deltaHasContent);
  if (FAILED(hr)) return hr;
  const bool base = baseHasContent == VARIANT_TRUE;
  const bool delta = deltaHasContent == VARIANT_TRUE;
  *inputCase = base ? (delta ? MergeBoth : MergeBaseOnly) : (delta ? MergeDeltaOnly : MergeNeither);
  return S_OK;
}
