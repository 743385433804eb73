// The event reader (SAXXMLReader60) over expat.
//
// expat runs without namespace processing, so a start tag's attributes
// arrive exactly as written: in source order, declarations among them,
// values with references resolved and normalised. Prefixes are resolved
// here (CPrefixScope). Parsing is safe by default: expat never fetches
// anything (no external entity handler is installed, parameter entities are
// not parsed), a declaration of an external or unparsed entity fails the
// parse, and expat's protection against entity amplification ("billion
// laughs") stays at its defaults.

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "platform/com/comptr.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"
#include "platform/xml/errors.h"
#include "platform/xml/sax_attributes.h"
#include "platform/xml/sax_namespaces.h"
#include "platform/xml/sax_utf8.h"
#include "platform/xml/utf.h"
#include "platform/xml/utf16_validator.h"

namespace xmlsvc {
namespace {

// The stream is read straight into expat's buffer: first a piece that holds
// a typical page, so that a small page costs no larger buffer, then pieces
// of the larger size, so that a large token is rescanned rarely while it
// arrives.
constexpr int kFirstReadChunk = 16 * 1024;
constexpr int kReadChunk = 64 * 1024;
// Up to this many comparisons an element's attributes are checked for
// duplicate names pair by pair; beyond, by sorting, so that a tag with
// thousands of attributes costs no more than sorting them.
constexpr std::size_t kPairwiseComparisons = 256;

struct ParserFreer {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFreer>;

// UTF-8 from expat into a UTF-16 string whose storage is reused.
void Widen(std::string_view text, std::u16string& wide) {
  // expat hands out complete, valid UTF-8 only.
  if (!Utf16FromUtf8(text, wide)) throw std::bad_alloc();
}

std::u16string Wide(std::string_view text) {
  std::u16string wide;
  Widen(text, wide);
  return wide;
}

// The prefix and local name of a qualified name (no prefix without a colon).
std::pair<std::string_view, std::string_view> SplitName(std::string_view qName) {
  const std::size_t colon = qName.find(':');
  if (colon == std::string_view::npos) return {{}, qName};
  return {qName.substr(0, colon), qName.substr(colon + 1)};
}

bool IsDeclaration(std::string_view qName) {
  return qName.starts_with("xmlns") && (qName.size() == 5 || qName[5] == ':');
}

// Where a fault of the document lies, fixed when it was found: by the time
// the parse has stopped, expat has moved past it.
class CFaultLocator final : public CPlatformObject<ISAXLocator> {
 public:
  CFaultLocator(int line, int column) : line_(line), column_(column) {}
  HRESULT getLineNumber(int* line) override {
    if (!line) return E_POINTER;
    *line = line_;
    return S_OK;
  }
  HRESULT getColumnNumber(int* column) override {
    if (!column) return E_POINTER;
    *column = column_;
    return S_OK;
  }

 private:
  int line_;
  int column_;
};

// The prefix a declaration declares; empty for the default namespace.
std::string_view DeclaredPrefix(std::string_view qName) {
  return qName.size() > 5 ? qName.substr(6) : std::string_view();
}

bool SameExpandedName(const SaxUtf8Attribute& one, const SaxUtf8Attribute& other) {
  return one.localName == other.localName && one.namespaceUri == other.namespaceUri;
}

// One parse: the expat parser, the namespaces in scope and the first
// failure. Names and values stay UTF-8 views of expat's buffers from the
// parser to a handler that takes them so (ISAXUtf8ContentHandler); for any
// other handler each event is converted to UTF-16 once, into storage reused
// from event to event.
class CSaxRun {
 public:
  // errorHandler may be null.
  CSaxRun(ISAXContentHandler* handler, ISAXErrorHandler* errorHandler, CSaxAttributes* attributes,
          CSaxLocator* locator)
      : handler_(handler), errorHandler_(errorHandler), attributes_(attributes), locator_(locator) {
    handler_->QueryInterface(IID_ISAXUtf8ContentHandler, reinterpret_cast<void**>(&utf8Handler_));
  }
  ~CSaxRun() { locator_->Track(nullptr); }
  CSaxRun(const CSaxRun&) = delete;
  CSaxRun& operator=(const CSaxRun&) = delete;

  HRESULT Run(ISequentialStream* stream);

 private:
  static CSaxRun& Of(void* data) { return *static_cast<CSaxRun*>(data); }
  // Runs an event, turning an exception into the parse's failure; events
  // after the first failure are not delivered.
  template <typename Event>
  static void Deliver(void* data, Event event) {
    CSaxRun& run = Of(data);
    if (FAILED(run.result_)) return;
    HRESULT hr = E_FAIL;
    try {
      hr = event(run);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr)) run.Fail(hr);
  }

  static void OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Deliver(data, [&](CSaxRun& run) { return run.StartElement(name, attributes); });
  }
  static void OnEndElement(void* data, const XML_Char* name) {
    Deliver(data, [&](CSaxRun& run) { return run.EndElement(name); });
  }
  static void OnCharacters(void* data, const XML_Char* text, int length) {
    Deliver(data, [&](CSaxRun& run) {
      return run.Characters(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  static void OnInstruction(void* data, const XML_Char* target, const XML_Char* content) {
    Deliver(data, [&](CSaxRun& run) {
      const std::u16string wideTarget = Wide(target);
      const std::u16string wideData = Wide(content);
      return run.handler_->processingInstruction(wideTarget.c_str(), static_cast<int>(wideTarget.size()),
                                                 wideData.c_str(), static_cast<int>(wideData.size()));
    });
  }
  static void OnSkippedEntity(void* data, const XML_Char* name, int isParameterEntity) {
    if (isParameterEntity) return;
    Deliver(data, [&](CSaxRun& run) {
      const std::u16string wide = Wide(name);
      return run.handler_->skippedEntity(wide.c_str(), static_cast<int>(wide.size()));
    });
  }
  static void OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char* systemId, const XML_Char*, const XML_Char*) {
    if (!systemId) return;
    CSaxRun& run = Of(data);
    run.Fail(run.Fault("external entity declared"));  // external entities are never fetched
  }

  HRESULT StartElement(const XML_Char* name, const XML_Char** attributes);
  HRESULT EndElement(const XML_Char* name);
  HRESULT Characters(std::string_view text);
  HRESULT DeclarePrefixes();
  // The element's namespace from the declarations in scope.
  HRESULT ResolveElement(const XML_Char* name, SaxUtf8Name* resolved);
  HRESULT ResolveAttributes();
  bool HasDuplicateAttribute();
  HRESULT StartWideElement(const SaxUtf8Name& name);
  HRESULT EndWideElement(const SaxUtf8Name& name);
  void Fail(HRESULT hr) {
    if (SUCCEEDED(result_)) result_ = hr;
    XML_StopParser(parser_.get(), XML_FALSE);
  }
  // A fault of the document that expat does not see (it runs without
  // namespace processing): remembered for the error handler, in the words
  // expat uses for the same faults where it has them.
  HRESULT Fault(const char* message) {
    int line = 0;
    int column = 0;
    locator_->getLineNumber(&line);
    locator_->getColumnNumber(&column);
    return FaultAt(message, line, column);
  }
  // The same for a fault whose place is known otherwise.
  HRESULT FaultAt(std::string message, int line, int column) {
    if (faultMessage_.empty()) {
      faultMessage_ = std::move(message);
      faultLine_ = line;
      faultColumn_ = column;
    }
    return XML_E_PARSE;
  }
  // The parse fails with XML_E_PARSE for a fault of the document: the
  // error handler hears why, at the fault's position.
  HRESULT ReportFault();

  ISAXContentHandler* handler_;
  ISAXErrorHandler* errorHandler_;
  CComPtr<ISAXUtf8ContentHandler> utf8Handler_;  // when the handler takes UTF-8
  CSaxAttributes* attributes_;
  CSaxLocator* locator_;
  ParserHandle parser_;
  CUtf16Validator utf16_;
  CPrefixScope scope_;
  // The current start tag's attributes; views of expat's buffers.
  std::vector<SaxUtf8Attribute> items_;
  std::vector<const SaxUtf8Attribute*> sorted_;
  // UTF-16 names of the current event, for a handler that takes UTF-16.
  std::u16string wideUri_;
  std::u16string wideLocalName_;
  std::u16string wideQName_;
  std::u16string wideText_;
  HRESULT result_ = S_OK;
  std::string faultMessage_;
  int faultLine_ = 0;
  int faultColumn_ = 0;
};

HRESULT CSaxRun::ReportFault() {
  if (!errorHandler_) return XML_E_PARSE;
  if (faultMessage_.empty()) {
    // expat's own verdict, where it left off.
    locator_->getLineNumber(&faultLine_);
    locator_->getColumnNumber(&faultColumn_);
  }
  const char* message =
      !faultMessage_.empty() ? faultMessage_.c_str() : XML_ErrorString(XML_GetErrorCode(parser_.get()));
  const std::u16string wide = Wide(message ? message : "not well-formed");
  CComPtr<CFaultLocator> where;
  where.Attach(new CFaultLocator(faultLine_, faultColumn_));
  errorHandler_->fatalError(where, wide.c_str(), XML_E_PARSE);
  return XML_E_PARSE;
}

HRESULT CSaxRun::Run(ISequentialStream* stream) {
  parser_.reset(XML_ParserCreate(nullptr));
  if (!parser_) return E_OUTOFMEMORY;
  XML_Parser parser = parser_.get();
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, OnStartElement, OnEndElement);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_SetProcessingInstructionHandler(parser, OnInstruction);
  XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
  XML_SetEntityDeclHandler(parser, OnEntityDeclaration);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  locator_->Track(parser);

  HRESULT hr = handler_->putDocumentLocator(locator_);
  if (SUCCEEDED(hr)) hr = handler_->startDocument();
  if (FAILED(hr)) return hr;
  for (int chunk = kFirstReadChunk;; chunk = kReadChunk) {
    void* buffer = XML_GetBuffer(parser, chunk);
    if (!buffer) return E_OUTOFMEMORY;
    ULONG got = 0;
    hr = stream->Read(buffer, static_cast<ULONG>(chunk), &got);
    if (FAILED(hr)) return hr;
    const int length = static_cast<int>(std::min<ULONG>(got, static_cast<ULONG>(chunk)));
    const bool last = length == 0;
    // Only the bytes before a broken surrogate pair reach expat, which would
    // read another character out of it; what comes before may still be
    // refused for a reason of its own first.
    const int accepted =
        static_cast<int>(utf16_.Feed(static_cast<const char*>(buffer), static_cast<std::size_t>(length)));
    if (last) utf16_.Finish();
    const bool refused = utf16_.Failed();
    const bool parsed = XML_ParseBuffer(parser, accepted, last && !refused ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    // The broken pair is the document's fault once all before it parsed.
    if (refused && parsed && SUCCEEDED(result_)) {
      FaultAt(utf16_.Reason(), static_cast<int>(utf16_.ProblemLine()), static_cast<int>(utf16_.ProblemColumn()));
    }
    // Without a failure of our own, a stop is expat's verdict on the document.
    if (!faultMessage_.empty() || (!parsed && SUCCEEDED(result_))) return ReportFault();
    if (FAILED(result_)) return result_;
    if (last) break;
  }
  return handler_->endDocument();
}

HRESULT CSaxRun::StartElement(const XML_Char* name, const XML_Char** attributes) {
  scope_.Open();
  items_.clear();
  for (const XML_Char** at = attributes; *at; at += 2) items_.push_back({{}, {}, at[0], at[1]});
  HRESULT hr = DeclarePrefixes();
  if (FAILED(hr)) return hr;
  SaxUtf8Name element;
  hr = ResolveElement(name, &element);
  if (SUCCEEDED(hr)) hr = ResolveAttributes();
  if (FAILED(hr)) return hr;
  if (utf8Handler_) return utf8Handler_->startElementUtf8(element, std::span<const SaxUtf8Attribute>(items_));
  return StartWideElement(element);
}

// Declarations come first, in source order, each reported before the
// element that carries it.
HRESULT CSaxRun::DeclarePrefixes() {
  for (const SaxUtf8Attribute& item : items_) {
    if (!IsDeclaration(item.qName)) continue;
    const std::string_view prefix = DeclaredPrefix(item.qName);
    if (!scope_.Declare(prefix, item.value)) return Fault("namespace declaration not allowed");
    const std::u16string widePrefix = Wide(prefix);
    const std::u16string wideUri = Wide(item.value);
    const HRESULT hr = handler_->startPrefixMapping(widePrefix.c_str(), static_cast<int>(widePrefix.size()),
                                                    wideUri.c_str(), static_cast<int>(wideUri.size()));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CSaxRun::ResolveElement(const XML_Char* name, SaxUtf8Name* resolved) {
  resolved->qName = name;
  const auto [prefix, localName] = SplitName(resolved->qName);
  resolved->localName = localName;
  return scope_.Resolve(prefix, resolved->namespaceUri) ? S_OK : Fault("unbound prefix");
}

// Gives each attribute its namespace and local name. A declaration is in no
// namespace and its local name is the prefix it declares ("xmlns" for the
// default one). Two attributes may not share a namespace and local name.
HRESULT CSaxRun::ResolveAttributes() {
  for (SaxUtf8Attribute& item : items_) {
    const auto [prefix, localName] = SplitName(item.qName);
    item.localName = localName;
    if (IsDeclaration(item.qName) || prefix.empty()) continue;
    if (!scope_.Resolve(prefix, item.namespaceUri)) return Fault("unbound prefix");
  }
  return HasDuplicateAttribute() ? Fault("duplicate attribute") : S_OK;
}

// expat has refused equal qualified names already, so two attributes can
// only share an expanded name when one of them has a colon in its name
// (split off already: its local name is shorter than its qualified name).
bool CSaxRun::HasDuplicateAttribute() {
  const auto hasColon = [](const SaxUtf8Attribute& item) { return item.localName.size() != item.qName.size(); };
  const auto counts = [](const SaxUtf8Attribute& item) { return !IsDeclaration(item.qName); };
  const std::size_t colons = static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), hasColon));
  if (colons == 0) return false;
  if (colons * items_.size() <= kPairwiseComparisons) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!hasColon(items_[i]) || !counts(items_[i])) continue;
      for (std::size_t j = 0; j < items_.size(); ++j) {
        if (j != i && counts(items_[j]) && SameExpandedName(items_[i], items_[j])) return true;
      }
    }
    return false;
  }
  sorted_.clear();
  for (const SaxUtf8Attribute& item : items_) {
    if (counts(item)) sorted_.push_back(&item);
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const SaxUtf8Attribute* one, const SaxUtf8Attribute* other) {
    return std::tie(one->localName, one->namespaceUri) < std::tie(other->localName, other->namespaceUri);
  });
  const auto same = [](const SaxUtf8Attribute* one, const SaxUtf8Attribute* other) {
    return SameExpandedName(*one, *other);
  };
  return std::adjacent_find(sorted_.begin(), sorted_.end(), same) != sorted_.end();
}

HRESULT CSaxRun::StartWideElement(const SaxUtf8Name& name) {
  std::vector<SaxAttribute>& wide = attributes_->Items();
  wide.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Widen(items_[i].namespaceUri, wide[i].uri);
    Widen(items_[i].localName, wide[i].localName);
    Widen(items_[i].qName, wide[i].qName);
    Widen(items_[i].value, wide[i].value);
  }
  Widen(name.namespaceUri, wideUri_);
  Widen(name.localName, wideLocalName_);
  Widen(name.qName, wideQName_);
  return handler_->startElement(wideUri_.c_str(), static_cast<int>(wideUri_.size()), wideLocalName_.c_str(),
                                static_cast<int>(wideLocalName_.size()), wideQName_.c_str(),
                                static_cast<int>(wideQName_.size()), attributes_);
}

// The element's namespace is resolved again from the same declarations: the
// scope is as its start tag left it.
HRESULT CSaxRun::EndElement(const XML_Char* name) {
  SaxUtf8Name element;
  HRESULT hr = ResolveElement(name, &element);
  if (SUCCEEDED(hr)) hr = utf8Handler_ ? utf8Handler_->endElementUtf8(element) : EndWideElement(element);
  scope_.ForEachDeclaredHere([&](std::string_view prefix) {
    if (FAILED(hr)) return;
    Widen(prefix, wideLocalName_);
    hr = handler_->endPrefixMapping(wideLocalName_.c_str(), static_cast<int>(wideLocalName_.size()));
  });
  scope_.Close();
  return hr;
}

HRESULT CSaxRun::EndWideElement(const SaxUtf8Name& name) {
  Widen(name.namespaceUri, wideUri_);
  Widen(name.localName, wideLocalName_);
  Widen(name.qName, wideQName_);
  return handler_->endElement(wideUri_.c_str(), static_cast<int>(wideUri_.size()), wideLocalName_.c_str(),
                              static_cast<int>(wideLocalName_.size()), wideQName_.c_str(),
                              static_cast<int>(wideQName_.size()));
}

HRESULT CSaxRun::Characters(std::string_view text) {
  if (utf8Handler_) return utf8Handler_->charactersUtf8(text);
  Widen(text, wideText_);
  return handler_->characters(wideText_.c_str(), static_cast<int>(wideText_.size()));
}

class CSaxReader final : public CPlatformObject<ISAXXMLReader> {
 public:
  HRESULT putContentHandler(ISAXContentHandler* handler) override {
    handler_ = handler;
    return S_OK;
  }

  HRESULT getContentHandler(ISAXContentHandler** handler) override {
    if (!handler) return E_POINTER;
    handler_.CopyTo(handler);
    return handler_ ? S_OK : S_FALSE;
  }

  HRESULT putErrorHandler(ISAXErrorHandler* handler) override {
    errorHandler_ = handler;
    return S_OK;
  }

  HRESULT parse(VARIANT source) override {
    if (source.vt != VT_UNKNOWN || !source.punkVal) return E_INVALIDARG;
    CComPtr<ISequentialStream> stream;
    if (FAILED(source.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream)))) {
      return E_INVALIDARG;
    }
    if (!handler_) return E_FAIL;
    // A handler that starts another parse of this reader from an event.
    if (parsing_) return E_UNEXPECTED;
    // The handler may be replaced during the parse; this one sees it through.
    const CComPtr<ISAXContentHandler> handler = handler_;
    const CComPtr<ISAXErrorHandler> errorHandler = errorHandler_;
    CComPtr<CSaxAttributes> attributes;
    CComPtr<CSaxLocator> locator;
    attributes.Attach(new (std::nothrow) CSaxAttributes());
    locator.Attach(new (std::nothrow) CSaxLocator());
    if (!attributes || !locator) return E_OUTOFMEMORY;
    parsing_ = true;
    HRESULT hr = E_FAIL;
    try {
      CSaxRun run(handler, errorHandler, attributes, locator);
      hr = run.Run(stream);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    parsing_ = false;
    return hr;
  }

 private:
  CComPtr<ISAXContentHandler> handler_;
  CComPtr<ISAXErrorHandler> errorHandler_;
  bool parsing_ = false;
};

}  // namespace
}  // namespace xmlsvc

HRESULT CreateSAXXMLReader60(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* reader = new (std::nothrow) xmlsvc::CSaxReader();
  if (!reader) return E_OUTOFMEMORY;
  const HRESULT hr = reader->QueryInterface(riid, object);
  reader->Release();
  return hr;
}
