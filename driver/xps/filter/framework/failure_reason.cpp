/*
 * Turns a failure HRESULT into one line of text for the user. Describe joins the stored place, the
 * code in hex, a short meaning looked up in a fixed table, and the stored detail. The lookup is a
 * linear search, and any code missing from the table gets a generic text.
 */
#include "driver/xps/filter/framework/failure_reason.h"

#include "platform/xml/errors.h"

namespace {

struct CodeMeaning {
  HRESULT code;
  const char16_t* meaning;
};

constexpr CodeMeaning kMeanings[] = {
    {XML_E_PARSE, u"the markup is not well-formed XML"},
    {E_OUTOFMEMORY, u"out of memory"},
    {E_INVALIDARG, u"a value is not valid"},
    {E_POINTER, u"a required object is missing"},
    {E_FAIL, u"unspecified failure"},
    {E_UNEXPECTED, u"unexpected failure"},
    {E_NOTIMPL, u"not implemented"},
    {E_HANDLE, u"invalid handle"},
    {E_ACCESSDENIED, u"access denied"},
    {E_PENDING, u"not ready"},
    {STRSAFE_E_INSUFFICIENT_BUFFER, u"the text does not fit its buffer"},
    {E_PRINTTICKET_FORMAT, u"the print ticket is not valid"},
    {E_DELTA_PRINTTICKET_FORMAT, u"the delta print ticket is not valid"},
    {HRESULT_FROM_WIN32(ERROR_NOT_FOUND), u"not found"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"file not found"},
    {HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), u"not supported"},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), u"out of memory"},
    {HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED), u"the job was cancelled"},
};

// Always eight upper-case digits, most significant nibble first and zero-padded. E_FAIL
// (0x80004005) gives "0x80004005": shift 28 yields 8 and shift 0 yields 5.
std::u16string Hex(HRESULT hr) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text = u"0x";
  const auto bits = static_cast<std::uint32_t>(hr);
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(bits >> shift) & 0xF];
  return text;
}

}  // namespace

void CFailureReason::Clear() {
  place_.clear();
  detail_.clear();
}

void CFailureReason::SetDetail(std::u16string detail) {
  // Only the first detail after a Clear is kept and later ones are dropped, so Clear has to run
  // before each part.
  if (detail_.empty()) detail_ = std::move(detail);
}

std::u16string CFailureReason::Describe(HRESULT failure) const {
  std::u16string text;
  if (!place_.empty()) text = place_ + u": ";
  text += Hex(failure) + u" (" + HResultMeaning(failure) + u")";
  if (!detail_.empty()) text += u": " + detail_;
  return text;
}

const char16_t* HResultMeaning(HRESULT hr) {
  for (const CodeMeaning& entry : kMeanings) {
    // The first matching entry wins. E_OUTOFMEMORY and the Win32 out-of-memory code are different
    // values, which is why both are listed.
    if (entry.code == hr) return entry.meaning;
  }
  return u"no description";
}
