// Text operations on qualified names: stripping prefixes and telling which
// namespace a name's prefix belongs to.

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/printticket/ticket_document.h"

namespace {

// Replaces *text with its characters outside [cutStart, cutEnd); an empty
// result is a null string.
HRESULT CutText(BSTR* text, std::size_t cutStart, std::size_t cutEnd) {
  const std::size_t length = WideLength(*text);
  const std::size_t kept = length - (cutEnd - cutStart);
  BSTR result = nullptr;
  if (kept > 0) {
    result = SysAllocStringLen(nullptr, static_cast<UINT>(kept));
    if (!result) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < cutStart; ++i) result[i] = (*text)[i];
    for (std::size_t i = cutEnd; i < length; ++i) result[i - (cutEnd - cutStart)] = (*text)[i];
  }
  SysFreeString(*text);
  *text = result;
  return S_OK;
}

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Position of the first occurrence of part in text, or kNotFound.
std::size_t Find(LPCWSTR text, LPCWSTR part) {
  const std::size_t partLength = WideLength(part);
  const std::size_t length = WideLength(text);
  for (std::size_t at = 0; at + partLength <= length; ++at) {
    std::size_t i = 0;
    while (i < partLength && text[at + i] == part[i]) ++i;
    if (i == partLength) return at;
  }
  return kNotFound;
}

// Whether text begins with prefix; an empty prefix begins every text.
bool HasPrefix(LPCWSTR text, LPCWSTR prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (*text != *prefix) return false;
  }
  return true;
}

}  // namespace

HRESULT CTicketDocument::StripDevmodePrefix(BSTR* text) {
  if (!text) return E_POINTER;
  if (IsEmptyText(*text)) return E_INVALIDARG;
  const std::size_t at = Find(*text, DevmodePrefix());
  if (at == kNotFound) return S_OK;
  return CutText(text, at, at + WideLength(DevmodePrefix()));
}

HRESULT CTicketDocument::StripQNamePrefix(BSTR* text) {
  if (!text) return E_POINTER;
  if (IsEmptyText(*text)) return E_INVALIDARG;
  const std::size_t colon = Find(*text, u":");
  if (colon == kNotFound) return S_OK;
  return CutText(text, 0, colon + 1);
}

HRESULT CTicketDocument::ClassifyQName(LPCWSTR qname, TicketNamespaceKind* kind) {
  if (!kind) return E_POINTER;
  if (IsEmptyText(qname)) return E_INVALIDARG;
  const struct {
    LPCWSTR prefix;
    TicketNamespaceKind kind;
  } order[] = {
      {FrameworkPrefix(), NsFramework},
      {KeywordsPrefix(), NsKeywords},
      {DevmodePrefix(), NsDevmode},
      {PrivatePrefix(), NsPrivateKeywords},
  };
  for (const auto& entry : order) {
    if (HasPrefix(qname, entry.prefix)) {
      *kind = entry.kind;
      return S_OK;
    }
  }
  *kind = NsKeywords;
  return S_OK;
}
