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

#include <memory>
#include <new>
#include <unordered_set>

#include "platform/com/comptr.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"
#include "platform/xml/errors.h"
#include "platform/xml/sax_attributes.h"
#include "platform/xml/sax_namespaces.h"
#include "platform/xml/utf.h"

namespace xmlsvc {
namespace {

// The stream is read in pieces of this size straight into expat's buffer.
constexpr int kReadChunk = 64 * 1024;

struct ParserFreer {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFreer>;

std::u16string Wide(std::string_view text) {
  std::u16string wide;
  // expat hands out complete, valid UTF-8 only.
  if (!Utf16FromUtf8(text, wide)) throw std::bad_alloc();
  return wide;
}

void SplitName(const std::u16string& qName, std::u16string& prefix, std::u16string& local) {
  const std::size_t colon = qName.find(u':');
  if (colon == std::u16string::npos) {
    prefix.clear();
    local = qName;
  } else {
    prefix = qName.substr(0, colon);
    local = qName.substr(colon + 1);
  }
}

bool IsDeclaration(const std::u16string& qName) { return qName == u"xmlns" || qName.rfind(u"xmlns:", 0) == 0; }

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

struct OpenElement {
  std::u16string uri;
  std::u16string localName;
  std::u16string qName;
};

// One parse: the expat parser, the namespaces in scope, the open elements
// and the first failure.
class CSaxRun {
 public:
  // errorHandler may be null.
  CSaxRun(ISAXContentHandler* handler, ISAXErrorHandler* errorHandler, CSaxAttributes* attributes,
          CSaxLocator* locator)
      : handler_(handler), errorHandler_(errorHandler), attributes_(attributes), locator_(locator) {}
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
  static void OnEndElement(void* data, const XML_Char*) {
    Deliver(data, [](CSaxRun& run) { return run.EndElement(); });
  }
  static void OnCharacters(void* data, const XML_Char* text, int length) {
    Deliver(data, [&](CSaxRun& run) {
      const std::u16string wide = Wide(std::string_view(text, static_cast<std::size_t>(length)));
      return run.handler_->characters(wide.c_str(), static_cast<int>(wide.size()));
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
  HRESULT EndElement();
  HRESULT CollectAttributes(const XML_Char** attributes);
  HRESULT ResolveAttributes();
  void Fail(HRESULT hr) {
    if (SUCCEEDED(result_)) result_ = hr;
    XML_StopParser(parser_.get(), XML_FALSE);
  }
  // A fault of the document that expat does not see (it runs without
  // namespace processing): remembered for the error handler, in the words
  // expat uses for the same faults where it has them.
  HRESULT Fault(const char* message) {
    if (!faultMessage_) {
      faultMessage_ = message;
      locator_->getLineNumber(&faultLine_);
      locator_->getColumnNumber(&faultColumn_);
    }
    return XML_E_PARSE;
  }
  // The parse fails with XML_E_PARSE for a fault of the document: the
  // error handler hears why, at the fault's position.
  HRESULT ReportFault();

  ISAXContentHandler* handler_;
  ISAXErrorHandler* errorHandler_;
  CSaxAttributes* attributes_;
  CSaxLocator* locator_;
  ParserHandle parser_;
  CPrefixScope scope_;
  std::vector<OpenElement> open_;
  HRESULT result_ = S_OK;
  const char* faultMessage_ = nullptr;
  int faultLine_ = 0;
  int faultColumn_ = 0;
};

HRESULT CSaxRun::ReportFault() {
  if (!errorHandler_) return XML_E_PARSE;
  if (!faultMessage_) {
    // expat's own verdict, where it left off.
    locator_->getLineNumber(&faultLine_);
    locator_->getColumnNumber(&faultColumn_);
  }
  const char* message = faultMessage_ ? faultMessage_ : XML_ErrorString(XML_GetErrorCode(parser_.get()));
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
  while (true) {
    void* buffer = XML_GetBuffer(parser, kReadChunk);
    if (!buffer) return E_OUTOFMEMORY;
    ULONG got = 0;
    hr = stream->Read(buffer, kReadChunk, &got);
    if (FAILED(hr)) return hr;
    const int length = static_cast<int>(std::min<ULONG>(got, kReadChunk));
    const bool last = length == 0;
    const bool parsed = XML_ParseBuffer(parser, length, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    // Without a failure of our own, a stop is expat's verdict on the document.
    if (faultMessage_ || (!parsed && SUCCEEDED(result_))) return ReportFault();
    if (FAILED(result_)) return result_;
    if (last) break;
  }
  return handler_->endDocument();
}

HRESULT CSaxRun::StartElement(const XML_Char* name, const XML_Char** attributes) {
  scope_.Open();
  HRESULT hr = CollectAttributes(attributes);
  if (FAILED(hr)) return hr;
  for (const SaxAttribute& item : attributes_->Items()) {
    if (!IsDeclaration(item.qName)) continue;
    std::u16string prefix = item.qName.size() > 5 ? item.qName.substr(6) : std::u16string();
    if (!scope_.Declare(prefix, item.value)) return Fault("namespace declaration not allowed");
    hr = handler_->startPrefixMapping(prefix.c_str(), static_cast<int>(prefix.size()), item.value.c_str(),
                                      static_cast<int>(item.value.size()));
    if (FAILED(hr)) return hr;
  }
  OpenElement element;
  element.qName = Wide(name);
  std::u16string prefix;
  SplitName(element.qName, prefix, element.localName);
  if (!scope_.Resolve(prefix, element.uri)) return Fault("unbound prefix");
  hr = ResolveAttributes();
  if (FAILED(hr)) return hr;
  open_.push_back(std::move(element));
  const OpenElement& opened = open_.back();
  return handler_->startElement(opened.uri.c_str(), static_cast<int>(opened.uri.size()), opened.localName.c_str(),
                                static_cast<int>(opened.localName.size()), opened.qName.c_str(),
                                static_cast<int>(opened.qName.size()), attributes_);
}

HRESULT CSaxRun::CollectAttributes(const XML_Char** attributes) {
  std::vector<SaxAttribute>& items = attributes_->Items();
  items.clear();
  for (const XML_Char** at = attributes; *at; at += 2) {
    SaxAttribute item;
    item.qName = Wide(at[0]);
    item.value = Wide(at[1]);
    items.push_back(std::move(item));
  }
  return S_OK;
}

// Gives each attribute its namespace and local name. A declaration is in no
// namespace and its local name is the prefix it declares ("xmlns" for the
// default one). Two attributes may not share a namespace and local name.
HRESULT CSaxRun::ResolveAttributes() {
  std::unordered_set<std::u16string> expandedNames;
  for (SaxAttribute& item : attributes_->Items()) {
    std::u16string prefix;
    SplitName(item.qName, prefix, item.localName);
    if (IsDeclaration(item.qName)) continue;
    if (!prefix.empty() && !scope_.Resolve(prefix, item.uri)) return Fault("unbound prefix");
    if (!expandedNames.insert(item.uri + u'\n' + item.localName).second) return Fault("duplicate attribute");
  }
  return S_OK;
}

HRESULT CSaxRun::EndElement() {
  const OpenElement element = std::move(open_.back());
  open_.pop_back();
  const std::vector<std::u16string> declared = scope_.DeclaredHere();
  scope_.Close();
  HRESULT hr = handler_->endElement(element.uri.c_str(), static_cast<int>(element.uri.size()),
                                    element.localName.c_str(), static_cast<int>(element.localName.size()),
                                    element.qName.c_str(), static_cast<int>(element.qName.size()));
  for (const std::u16string& prefix : declared) {
    if (FAILED(hr)) break;
    hr = handler_->endPrefixMapping(prefix.c_str(), static_cast<int>(prefix.size()));
  }
  return hr;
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
