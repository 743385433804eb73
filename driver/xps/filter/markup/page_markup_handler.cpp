/*
 * Turns each reader event into the text of one tag in text_ and writes it through the base's
 * buffer, leaving a start tag without its ">" until the next event shows whether the element has
 * children. The UTF-16 and UTF-8 paths meet in BeginStartTag, AppendAttribute, EndStartTag and
 * WriteEndTag. With a pattern, tags that may form an earlier mark's canvas go to held_ instead:
 * they are discarded when the matcher completes, or written late, in order, when it gives up, and
 * their Source and FontUri values follow them into either fate.
 */
#include "driver/xps/filter/markup/page_markup_handler.h"

#include <optional>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/common/utf8_converter.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/markup/attribute_escape.h"
#include "driver/xps/filter/markup/page_markup_source.h"

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// The page element, before whose end tag the watermark goes; matched exactly,
// without a prefix.
constexpr std::string_view kFixedPage = "FixedPage";
// The one attribute escaped by the five-entity rule.
constexpr std::string_view kUnicodeString = "UnicodeString";
// Attributes that name another part of the package: what a dropped mark's
// parts may still be needed by.
constexpr std::string_view kReferenceAttributes[] = {"Source", "FontUri"};

// A null pointer and a length of zero or less both give an empty view, which the callers reject as
// a missing name.
std::u16string_view View(const WCHAR* text, int length) {
  return text && length > 0 ? std::u16string_view(text, static_cast<std::size_t>(length)) : std::u16string_view();
}

}  // namespace

CPageMarkupHandler::CPageMarkupHandler(IPrintWriteStream* stream, CPageMarkupSource* watermark,
                                       const EarlierMarkPattern* earlierMarks)
    : stream_(stream), watermark_(watermark) {
  if (!stream) ThrowHResult(E_POINTER);
  // Without a pattern matcher_ stays empty, and every tag is written at once with no namespace or
  // reference bookkeeping.
  if (earlierMarks) matcher_.emplace(*earlierMarks);
}

HRESULT CPageMarkupHandler::QueryInterface(REFIID riid, void** object) {
  if (object && IsEqualGUID(riid, IID_ISAXUtf8ContentHandler)) {
    *object = static_cast<ISAXUtf8ContentHandler*>(this);
    AddRef();
    return S_OK;
  }
  return CMarkupHandlerBase::QueryInterface(riid, object);
}

HRESULT CPageMarkupHandler::startDocument() { return WriteUtf8(kDeclaration, stream_); }

HRESULT CPageMarkupHandler::startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR*, int,
                                         const WCHAR* qName, int qNameLength, ISAXAttributes* attributes) {
  const std::u16string_view name = View(qName, qNameLength);
  if (name.empty()) return E_INVALIDARG;
  return GuardedCall([&] {
    // The element's name is kept apart: the attributes reuse name_.
    std::string elementName;
    ConvertToUtf8(name, elementName);
    std::optional<std::string_view> elementNamespace;
    if (matcher_) {
      ConvertToUtf8(View(namespaceUri, namespaceUriLength), tagNamespace_);
      elementNamespace = tagNamespace_;
    }
    BeginStartTag(elementName, elementNamespace);
    const HRESULT hr = AppendAttributes(attributes);
    // Returning here leaves text_ unwritten and startTagOpen_ and depth_ untouched, so the failed
    // element leaves no trace in the output.
    if (FAILED(hr)) return hr;
    return EndStartTag(elementName);
  });
}

HRESULT CPageMarkupHandler::startElementUtf8(const SaxUtf8Name& name, std::span<const SaxUtf8Attribute> attributes) {
  if (name.qName.empty()) return E_INVALIDARG;
  return GuardedCall([&] {
    BeginStartTag(name.qName, name.namespaceUri);
    for (const SaxUtf8Attribute& attribute : attributes) {
      // An unnamed attribute fails before EmitStartTag, so nothing of the tag reaches the stream.
      if (attribute.qName.empty()) return E_INVALIDARG;
      AppendAttribute(attribute.qName, attribute.value);
    }
    return EndStartTag(name.qName);
  });
}

void CPageMarkupHandler::BeginStartTag(std::string_view qName, std::optional<std::string_view> namespaceUri) {
  text_.clear();
  // The earlier start tag gets its ">" only now, as part of this tag's text, since its element has
  // at least this child.
  if (startTagOpen_) text_ += '>';
  text_ += '<';
  text_ += qName;
  if (!matcher_) return;
  matcher_->BeginTag();
  tagReferences_.clear();
  const std::string_view elementNamespace = namespaceUri.value_or(std::string_view());
  // At depth 0 the page element sets the namespace that every later tag is compared with.
  if (depth_ == 0) pageNamespace_.assign(elementNamespace);
  inPageNamespace_ = elementNamespace == pageNamespace_;
}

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
    ConvertToUtf8(qualifiedName, name_);
    ConvertToUtf8(View(value, valueLength), value_);
    AppendAttribute(name_, value_);
  }
  return S_OK;
}

void CPageMarkupHandler::AppendAttribute(std::string_view qName, std::string_view value) {
  text_ += ' ';
  text_ += qName;
  text_ += "=\"";
  if (qName == kUnicodeString) {
    EscapeXml(text_, value);
  } else {
    AppendAttributeValue(text_, value);
  }
  text_ += '"';
  // The matcher sees the value as the reader gave it, not the escaped text, so it compares against
  // the pattern's plain strings.
  if (matcher_) {
    matcher_->NoteAttribute(qName, value);
    NoteReference(qName, value);
  }
}

void CPageMarkupHandler::NoteReference(std::string_view qName, std::string_view value) {
  for (const std::string_view reference : kReferenceAttributes) {
    // A tag with both Source and FontUri adds two entries, and they wait in tagReferences_ until
    // EmitStartTag decides where the tag goes.
    if (qName == reference) tagReferences_.emplace_back(value);
  }
}

bool CPageMarkupHandler::KeepsReferenceTo(std::string_view part) const {
  return keptReferences_.find(part) != keptReferences_.end();
}

HRESULT CPageMarkupHandler::EndStartTag(std::string_view qName) {
  // The page element's start tag is closed at once: it always gets at
  // least the watermark as a child.
  const bool isFixedPage = qName == kFixedPage;
  // FixedPage never closes with "/>", because its end tag receives the watermark; startTagOpen_ is
  // cleared to match.
  if (isFixedPage) text_ += '>';
  lastElement_.assign(qName);
  startTagOpen_ = !isFixedPage;
  return EmitStartTag(qName);
}

HRESULT CPageMarkupHandler::EmitStartTag(std::string_view qName) {
  // depth is the count before this element opens: 1 for a child of the page element.
  const int depth = depth_++;
  if (!matcher_) return WriteUtf8(text_, stream_);
  const bool wasHolding = matcher_->Holding();
  if (matcher_->AcceptStart(qName, depth, inPageNamespace_)) {
    held_ += text_;
    heldReferences_.insert(heldReferences_.end(), tagReferences_.begin(), tagReferences_.end());
    return S_OK;
  }
  // The held tags come before this one in the page, so they are written first; a failed release
  // returns before this tag is written.
  if (wasHolding) {
    const HRESULT hr = ReleaseHeld();
    if (FAILED(hr)) return hr;
  }
  // Only tags that reach the stream add to keptReferences_, so the Source of a dropped canvas
  // never counts as kept.
  keptReferences_.insert(tagReferences_.begin(), tagReferences_.end());
  return WriteUtf8(text_, stream_);
}

HRESULT CPageMarkupHandler::EmitEndTag(std::string_view qName) {
  if (matcher_ && matcher_->Holding()) {
    if (matcher_->AcceptEnd(qName)) {
      held_ += text_;
      // On completion the whole canvas, held since its start tag, is discarded with its
      // references, and the matcher starts over for the next canvas.
      if (matcher_->Complete()) {
        dropped_.push_back(matcher_->Dictionary());
        held_.clear();
        heldReferences_.clear();
        matcher_->Reset();
      }
      return S_OK;
    }
    // An end tag that breaks the pattern writes out the held tags ahead of itself, keeping source
    // order.
    const HRESULT hr = ReleaseHeld();
    if (FAILED(hr)) return hr;
  }
  return WriteUtf8(text_, stream_);
}

HRESULT CPageMarkupHandler::ReleaseHeld() {
  keptReferences_.insert(heldReferences_.begin(), heldReferences_.end());
  heldReferences_.clear();
  const HRESULT hr = WriteUtf8(held_, stream_);
  held_.clear();
  return hr;
}

HRESULT CPageMarkupHandler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength) {
  const std::u16string_view name = View(qName, qNameLength);
  if (name.empty()) return E_INVALIDARG;
  return GuardedCall([&] {
    ConvertToUtf8(name, name_);
    return WriteEndTag(name_);
  });
}

HRESULT CPageMarkupHandler::endElementUtf8(const SaxUtf8Name& name) {
  if (name.qName.empty()) return E_INVALIDARG;
  return GuardedCall([&] { return WriteEndTag(name.qName); });
}

HRESULT CPageMarkupHandler::charactersUtf8(std::string_view) { return S_OK; }

HRESULT CPageMarkupHandler::WriteEndTag(std::string_view qName) {
  --depth_;
  const bool wasOpen = startTagOpen_;
  startTagOpen_ = false;
  text_.clear();
  if (qName == kFixedPage && watermark_) {
    // The watermark's markup goes into text_ ahead of "</FixedPage>", so both leave in one piece;
    // on a failure neither is written.
    const HRESULT hr = AppendWatermarkMarkup();
    if (FAILED(hr)) return hr;
  }
  // "<Path Data="M0,0"" left open by its start tag, followed by Path's own end, gives "<Path
  // Data="M0,0"/>". Had a child come in between, the child's end would have cleared startTagOpen_,
  // giving "</Path>".
  if (wasOpen && qName == lastElement_) {
    text_ += "/>";
  } else {
    text_ += "</";
    text_ += qName;
    text_ += '>';
  }
  return EmitEndTag(qName);
}

HRESULT CPageMarkupHandler::AppendWatermarkMarkup() {
  HRESULT hr = watermark_->PreparePageMarkup();
  if (FAILED(hr)) return hr;
  CSysString markup;
  hr = watermark_->GetMarkup(markup.Out());
  if (FAILED(hr)) return hr;
  // The markup is added as converted, without escaping, because it is elements rather than a
  // value; value_ is only reused as scratch.
  ConvertToUtf8(markup.Text(), value_);
  text_ += value_;
  return S_OK;
}
