#include "driver/xps/filter/markup/page_markup_handler.h"

#include <string_view>

#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/filters/watermark/watermark.h"
#include "driver/xps/filter/framework/exception_guard.h"
#include "driver/xps/filter/markup/attribute_escape.h"

namespace {

constexpr std::u16string_view kDeclaration = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// The page element, before whose end tag the watermark goes; matched exactly,
// without a prefix.
constexpr std::u16string_view kFixedPage = u"FixedPage";
// The one attribute escaped by the five-entity rule.
constexpr std::u16string_view kUnicodeString = u"UnicodeString";

std::u16string_view View(const WCHAR* text, int length) {
  return text && length > 0 ? std::u16string_view(text, static_cast<std::size_t>(length)) : std::u16string_view();
}

}  // namespace

CPageMarkupHandler::CPageMarkupHandler(IPrintWriteStream* stream, CWatermark* watermark)
    : stream_(stream), watermark_(watermark) {
  if (!stream || !watermark) ThrowHResult(E_POINTER);
}

HRESULT CPageMarkupHandler::startDocument() {
  return GuardedCall([&] {
    text_.assign(kDeclaration);
    return WriteBuiltText();
  });
}

HRESULT CPageMarkupHandler::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName,
                                         int qNameLength, ISAXAttributes* attributes) {
  const std::u16string_view name = View(qName, qNameLength);
  if (name.empty()) return E_INVALIDARG;
  return GuardedCall([&] {
    text_.clear();
    if (startTagOpen_) text_ += u'>';
    text_ += u'<';
    text_ += name;
    const HRESULT hr = AppendAttributes(attributes);
    if (FAILED(hr)) return hr;
    // The page element's start tag is closed at once: it always gets at
    // least the watermark as a child.
    const bool isFixedPage = name == kFixedPage;
    if (isFixedPage) text_ += u'>';
    lastElement_.assign(name);
    startTagOpen_ = !isFixedPage;
    return WriteBuiltText();
  });
}

// Attribute ::= S Name Eq '"' AttValue '"'
HRESULT CPageMarkupHandler::AppendAttributes(ISAXAttributes* attributes) {
  if (!attributes) return S_OK;  // a reader may report "no attributes" this way
  int count = 0;
  HRESULT hr = attributes->getLength(&count);
  if (FAILED(hr)) return hr;
  for (int index = 0; index < count; ++index) {
    const WCHAR* name = nullptr;
    int nameLength = 0;
    hr = attributes->getName(index, nullptr, nullptr, nullptr, nullptr, &name, &nameLength);
    if (FAILED(hr)) return hr;
    const WCHAR* value = nullptr;
    int valueLength = 0;
    hr = attributes->getValue(index, &value, &valueLength);
    if (FAILED(hr)) return hr;
    const std::u16string_view qualifiedName = View(name, nameLength);
    if (qualifiedName.empty()) return E_INVALIDARG;
    text_ += u' ';
    text_ += qualifiedName;
    text_ += u"=\"";
    if (qualifiedName == kUnicodeString) {
      EscapeXml(text_, View(value, valueLength));
    } else {
      AppendAttributeValue(text_, View(value, valueLength));
    }
    text_ += u'"';
  }
  return S_OK;
}

HRESULT CPageMarkupHandler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength) {
  const std::u16string_view name = View(qName, qNameLength);
  if (name.empty()) return E_INVALIDARG;
  return GuardedCall([&] {
    const bool wasOpen = startTagOpen_;
    startTagOpen_ = false;
    text_.clear();
    if (name == kFixedPage) {
      const HRESULT hr = AppendWatermarkMarkup();
      if (FAILED(hr)) return hr;
    }
    if (wasOpen && name == lastElement_) {
      text_ += u"/>";
    } else {
      text_ += u"</";
      text_ += name;
      text_ += u'>';
    }
    return WriteBuiltText();
  });
}

HRESULT CPageMarkupHandler::AppendWatermarkMarkup() {
  HRESULT hr = watermark_->PreparePageMarkup();
  if (FAILED(hr)) return hr;
  CSysString markup;
  hr = watermark_->GetMarkup(markup.Out());
  if (FAILED(hr)) return hr;
  text_ += markup.Text();
  return S_OK;
}

HRESULT CPageMarkupHandler::WriteBuiltText() {
  buffer_.Assign(text_.data(), text_.size());
  return WriteText(&buffer_, stream_);
}
