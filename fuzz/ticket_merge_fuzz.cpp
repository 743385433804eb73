// Fuzz target of the print-ticket merge: any bytes, split at the first form
// feed (a character no XML document may hold) into a base and a delta
// ticket, merged at each of the three scopes. Without a form feed the input
// is merged into itself. What must hold for every input:
//   - a merge either succeeds with S_PT_NO_CONFLICT and writes a ticket that
//     parses again and still has a ticket root, or fails with a failure code
//     and writes nothing at all;
//   - the parser's message comes with the two format codes only, and then
//     in its fixed form.
// Anything else aborts, which the fuzzer reports as a finding.
//
// Built with clang's -fsanitize=fuzzer (XPSWM_LIBFUZZER) this is a libFuzzer
// target; otherwise replay_main.cpp replays the files and folders named on
// its command line (the seed corpus, under CTest).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "driver/xps/filter/printticket/merge_namespaces.h"
#include "driver/xps/filter/printticket/ticket_merge.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"

namespace {

constexpr char kSeparator = '\f';
constexpr LONG kScopes[] = {0, 1, 2};
constexpr std::u16string_view kMessageHead = u"MergePrintTicket IXMLDOMParseError: (ErrCode)";

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "ticket merge: %s\n", what);
  std::abort();
}

CComPtr<IStream> StreamOf(std::string_view bytes) {
  CComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) Finding("no memory stream");
  if (!bytes.empty() && FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr))) {
    Finding("memory stream refused the input");
  }
  return stream;
}

ULONGLONG SizeOf(IStream* stream) {
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) Finding("memory stream has no size");
  return stat.cbSize.QuadPart;
}

void CheckMessage(HRESULT result, BSTR message) {
  const std::u16string_view text = message ? std::u16string_view(message, SysStringLen(message)) : u"";
  const bool formatCode = result == E_PRINTTICKET_FORMAT || result == E_DELTA_PRINTTICKET_FORMAT;
  if (!formatCode && !text.empty()) Finding("a message came without a format code");
  if (!text.empty() && (!text.starts_with(kMessageHead) || !text.ends_with(u"\n"))) {
    Finding("the message is not in its fixed form");
  }
}

void CheckResult(IStream* result) {
  CComPtr<IXMLDOMDocument2> dom;
  if (FAILED(ParseTicketStream(result, &dom, nullptr))) Finding("the merged ticket does not parse");
  CComPtr<IXMLDOMElement> root;
  if (FAILED(FindTicketRoot(dom, &root))) Finding("the merged ticket has no ticket root");
}

void MergeAtScope(std::string_view base, std::string_view delta, LONG scope) {
  CComPtr<IStream> result = StreamOf({});
  BSTR message = nullptr;
  const HRESULT hr = MergePrintTicket(StreamOf(base), StreamOf(delta), scope, result, &message);
  CheckMessage(hr, message);
  SysFreeString(message);
  if (SUCCEEDED(hr) && hr != S_PT_NO_CONFLICT) Finding("a merge succeeded with another code");
  if (FAILED(hr)) {
    if (SizeOf(result) != 0) Finding("a failed merge wrote a result");
    return;
  }
  CheckResult(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The merge creates its documents through the COM runtime; this thread
  // keeps an apartment for the whole run.
  static const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!apartment) Finding("no COM apartment");

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = input.find(kSeparator);
  const std::string_view base = input.substr(0, separator);
  const std::string_view delta = separator == std::string_view::npos ? input : input.substr(separator + 1);
  for (LONG scope : kScopes) MergeAtScope(base, delta, scope);
  return 0;
}
