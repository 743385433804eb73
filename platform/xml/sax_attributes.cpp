/*
 * Implements the attribute list and locator objects that are handed to a content handler. Each
 * attribute getter checks its output pointers and index through At. Hand then points the caller at
 * a stored UTF-16 string's buffer and length. So every returned pointer borrows items_ storage and
 * stays valid only until the reader refills the list. The locator reads the position of whatever
 * expat parser Track last gave it.
 */
#include "platform/xml/sax_attributes.h"

namespace xmlsvc {
namespace {

// Each null output pointer is skipped on its own, so getName lets a caller ask for any subset of
// the three names.
void Hand(const std::u16string& text, const WCHAR** chars, int* length) {
  if (chars) *chars = text.c_str();
  if (length) *length = static_cast<int>(text.size());
}

}  // namespace

const SaxAttribute* CSaxAttributes::At(int index) const {
  // A negative index and one past the end both give null, which every caller turns into
  // E_INVALIDARG.
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
  return &items_[static_cast<std::size_t>(index)];
}

HRESULT CSaxAttributes::getLength(int* length) {
  if (!length) return E_POINTER;
  *length = static_cast<int>(items_.size());
  return S_OK;
}

HRESULT CSaxAttributes::getName(int index, const WCHAR** uri, int* uriLength, const WCHAR** localName,
                                int* localNameLength, const WCHAR** qName, int* qNameLength) {
  const SaxAttribute* item = At(index);
  if (!item) return E_INVALIDARG;
  Hand(item->uri, uri, uriLength);
  Hand(item->localName, localName, localNameLength);
  Hand(item->qName, qName, qNameLength);
  return S_OK;
}

HRESULT CSaxAttributes::HandField(int index, std::u16string SaxAttribute::*field, const WCHAR** chars,
                                   int* length) const {
  // Unlike getName, both outputs are required here.
  if (!chars || !length) return E_POINTER;
  const SaxAttribute* item = At(index);
  if (!item) return E_INVALIDARG;
  Hand(item->*field, chars, length);
  return S_OK;
}

HRESULT CSaxAttributes::getQName(int index, const WCHAR** qName, int* qNameLength) {
  return HandField(index, &SaxAttribute::qName, qName, qNameLength);
}

HRESULT CSaxAttributes::getValue(int index, const WCHAR** value, int* valueLength) {
  return HandField(index, &SaxAttribute::value, value, valueLength);
}

HRESULT CSaxAttributes::getValueFromQName(const WCHAR* qName, int qNameLength, const WCHAR** value,
                                          int* valueLength) {
  // A null qName is accepted only with length 0, which then looks up an attribute whose qualified
  // name is empty.
  if (!value || !valueLength || (!qName && qNameLength > 0)) return E_POINTER;
  if (qNameLength < 0) return E_INVALIDARG;
  // The empty literal keeps the view from wrapping a null pointer.
  const std::u16string_view wanted(qName ? qName : u"", static_cast<std::size_t>(qNameLength));
  // Matching is exact code-unit equality on the qualified name, with no namespace resolution, and
  // the first match in source order wins.
  for (const SaxAttribute& item : items_) {
    if (item.qName != wanted) continue;
    Hand(item.value, value, valueLength);
    return S_OK;
  }
  // When nothing matches, the outputs are left untouched.
  return E_INVALIDARG;
}

HRESULT CSaxLocator::getLineNumber(int* line) {
  if (!line) return E_POINTER;
  *line = 0;
  if (!parser_) return E_UNEXPECTED;
  *line = static_cast<int>(XML_GetCurrentLineNumber(parser_));
  return S_OK;
}

HRESULT CSaxLocator::getColumnNumber(int* column) {
  if (!column) return E_POINTER;
  *column = 0;
  if (!parser_) return E_UNEXPECTED;
  // expat counts columns from 0.
  *column = static_cast<int>(XML_GetCurrentColumnNumber(parser_)) + 1;
  return S_OK;
}

}  // namespace xmlsvc
