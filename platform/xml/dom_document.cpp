/*
 * Implements the document object over a libxml2 tree that it holds through a shared CXmlTree.
 * createNode builds detached elements, attributes, namespace declarations and text nodes in the
 * current tree and wraps them with WrapNode. load and loadXML parse into a new tree through
 * CTreeParser; only a successful parse swaps it in with ReplaceTree, and each outcome is kept in
 * lastLoad_ for get_parseError. setProperty keeps the XPath selection bindings both parsed
 * (bindings_) and as the text given (selectionNamespaces_). Asking for IStream or
 * ISequentialStream gives a new read-only stream over the serialised document.
 */
#include "platform/xml/dom_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <libxml/parser.h>

#include "platform/com/comptr.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"
#include "platform/xml/dom_stream.h"
#include "platform/xml/errors.h"
#include "platform/xml/parse_error.h"
#include "platform/xml/serializer.h"
#include "platform/xml/utf.h"

namespace xmlsvc {
namespace {

// Lets a unique_ptr free the new xmlDoc if building the tree around it throws.
struct DocFreer {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// The unique_ptr is released only after make_shared has returned, so a throw from make_shared
// frees the document and a success leaves it to the tree alone.
std::shared_ptr<CXmlTree> NewEmptyTree() {
  std::unique_ptr<xmlDoc, DocFreer> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  if (!doc) throw std::bad_alloc();
  auto tree = std::make_shared<CXmlTree>(doc.get(), std::unordered_map<const xmlNode*, std::vector<std::string>>());
  doc.release();
  return tree;
}

// The document node is the xmlDoc itself cast to a node, with the other two references null.
NodeRef DocumentRef(const CXmlTree& tree) { return {reinterpret_cast<xmlNodePtr>(tree.Doc()), nullptr, nullptr}; }

// Unsigned kinds are cast to LONG, so VT_UI4 0xFFFFFFFF becomes -1, which createNode then refuses
// as an unknown kind.
HRESULT NodeKindOfVariant(const VARIANT& type, LONG& kind) {
  switch (type.vt) {
    case VT_I2: kind = type.iVal; return S_OK;
    case VT_I4: kind = type.lVal; return S_OK;
    case VT_INT: kind = type.intVal; return S_OK;
    case VT_UI4: kind = static_cast<LONG>(type.ulVal); return S_OK;
    case VT_UINT: kind = static_cast<LONG>(type.uintVal); return S_OK;
    default: return E_INVALIDARG;
  }
}

bool IsReservedNamespace(const std::string& uri) { return uri == kXmlNamespace || uri == kXmlnsNamespace; }

}  // namespace

// The new document is an empty version "1.0" tree with no element, so get_documentElement gives
// S_FALSE until a load or an appendChild.
CDomDocument::CDomDocument() : CNodeObject(this, false, nullptr, NodeRef()) {
  std::shared_ptr<CXmlTree> tree = NewEmptyTree();
  const NodeRef ref = DocumentRef(*tree);
  ReplaceTree(std::move(tree), ref);
}

bool CDomDocument::Answers(REFIID riid) const {
  return IsEqualGUID(riid, IID_IXMLDOMDocument) || CNodeObject::Answers(riid);
}

HRESULT CDomDocument::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Each query for a stream interface creates a separate stream object instead of going to the
  // base class.
  if (IsEqualGUID(riid, IID_IStream) || IsEqualGUID(riid, IID_ISequentialStream)) {
    IStream* stream = nullptr;
    const HRESULT hr = CreateDocumentStream(this, &stream);
    if (SUCCEEDED(hr)) *object = stream;
    return hr;
  }
  return CNodeObject::QueryInterface(riid, object);
}

std::string CDomDocument::SerializedText() const { return SerializeDocument(*Tree()); }

HRESULT CDomDocument::get_documentElement(IXMLDOMElement** root) {
  if (!root) return E_POINTER;
  *root = nullptr;
  xmlNodePtr element = xmlDocGetRootElement(Tree()->Doc());
  if (!element) return S_FALSE;
  CComPtr<IXMLDOMNode> node;
  const HRESULT hr = WrapNode(this, Tree(), {element, nullptr, nullptr}, &node);
  // The root element exists at this point, so an S_FALSE from WrapNode is turned into E_FAIL
  // rather than passed on as "absent".
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  return node.QueryInterface(root);
}

HRESULT CDomDocument::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  return Guarded([&] {
    LONG kind = 0;
    std::string uri;
    HRESULT hr = NodeKindOfVariant(type, kind);
    if (FAILED(hr)) return hr;
    // A text node takes no name, so name and namespaceURI are not examined for NODE_TEXT.
    if (kind == NODE_TEXT) return CreateText(node);
    if (kind != NODE_ELEMENT && kind != NODE_ATTRIBUTE) return E_INVALIDARG;
    std::string qualified;
    // The name must convert to UTF-8 and be a valid qualified name (for example "1a" or an empty
    // name is refused).
    if (!Utf8FromUtf16(ViewOf(name), qualified) || xmlValidateQName(XmlChars(qualified), 0) != 0 ||
        qualified.empty() || !XmlUtf8FromUtf16(ViewOf(namespaceURI), uri)) {
      return E_INVALIDARG;
    }
    return kind == NODE_ELEMENT ? CreateElement(qualified, uri, node) : CreateAttribute(qualified, uri, node);
  });
}

// Example: "psf:Feature" with a non-empty URI splits into prefix "psf" and local "Feature" and
// gets a namespace record for that prefix and URI.
HRESULT CDomDocument::CreateElement(const std::string& name, const std::string& uri, IXMLDOMNode** node) {
  CXmlTree& tree = *Tree();
  std::string prefix;
  std::string local;
  SplitQualifiedName(name, prefix, local);
  xmlNsPtr ns = nullptr;
  // Elements may not be named with the declaration prefix "xmlns".
  if (prefix == "xmlns") return E_INVALIDARG;
  if (prefix == "xml") {
    if (!uri.empty() && uri != kXmlNamespace) return E_INVALIDARG;
    ns = tree.XmlNamespace();
  } else if (!uri.empty()) {
    if (IsReservedNamespace(uri)) return E_INVALIDARG;
    ns = tree.NewHeldNamespace(XmlChars(uri), prefix.empty() ? nullptr : XmlChars(prefix));
  } else if (!prefix.empty()) {
    // A prefix means a namespace; without one the name could not be written.
    return E_INVALIDARG;
  }
  // A non-empty URI with no namespace record means NewHeldNamespace could not allocate.
  if (!uri.empty() && !ns) return E_OUTOFMEMORY;
  xmlNodePtr element = xmlNewDocNode(tree.Doc(), ns, XmlChars(local), nullptr);
  if (!element) return E_OUTOFMEMORY;
  tree.AdoptOrphan(element);
  return WrapNode(this, Tree(), {element, nullptr, nullptr}, node);
}

HRESULT CDomDocument::CreateAttribute(const std::string& name, const std::string& uri, IXMLDOMNode** node) {
  CXmlTree& tree = *Tree();
  std::string prefix;
  std::string local;
  SplitQualifiedName(name, prefix, local);
  // Example: "xmlns:psk" declares prefix "psk" and plain "xmlns" declares the default namespace
  // (declared is empty); the URI is left empty here because it arrives later as the value.
  if (name == "xmlns" || prefix == "xmlns") {
    // A namespace declaration; its URI is given later as its value.
    if (!uri.empty() && uri != kXmlnsNamespace) return E_INVALIDARG;
    const std::string declared = name == "xmlns" ? std::string() : local;
    if (declared == "xml" || declared == "xmlns") return E_INVALIDARG;
    xmlNsPtr ns = tree.NewHeldNamespace(XmlChars(std::string()),
                                        declared.empty() ? nullptr : XmlChars(declared));
    if (!ns) return E_OUTOFMEMORY;
    // A declaration is wrapped from its namespace record in the second slot of the NodeRef, not
    // from an xmlAttr.
    return WrapNode(this, Tree(), {nullptr, ns, nullptr}, node);
  }
  xmlNsPtr ns = nullptr;
  if (prefix == "xml") {
    if (!uri.empty() && uri != kXmlNamespace) return E_INVALIDARG;
    ns = tree.XmlNamespace();
  } else if (!uri.empty()) {
    // An unprefixed attribute is in no namespace whatever its element's is.
    if (prefix.empty() || IsReservedNamespace(uri)) return E_INVALIDARG;
    ns = tree.NewHeldNamespace(XmlChars(uri), XmlChars(prefix));
    if (!ns) return E_OUTOFMEMORY;
  } else if (!prefix.empty()) {
    return E_INVALIDARG;
  }
  // xmlNewDocProp takes no namespace, so the namespace is set on the attribute afterwards.
  xmlAttrPtr attribute = xmlNewDocProp(tree.Doc(), XmlChars(local), nullptr);
  if (!attribute) return E_OUTOFMEMORY;
  tree.AdoptOrphan(reinterpret_cast<xmlNodePtr>(attribute));
  attribute->ns = ns;
  return WrapNode(this, Tree(), {reinterpret_cast<xmlNodePtr>(attribute), nullptr, nullptr}, node);
}

HRESULT CDomDocument::CreateText(IXMLDOMNode** node) {
  CXmlTree& tree = *Tree();
  xmlNodePtr text = xmlNewDocText(tree.Doc(), XmlChars(std::string()));
  if (!text) return E_OUTOFMEMORY;
  tree.AdoptOrphan(text);
  return WrapNode(this, Tree(), {text, nullptr, nullptr}, node);
}

HRESULT CDomDocument::load(VARIANT source, VARIANT_BOOL* isSuccessful) {
  if (!isSuccessful) return E_POINTER;
  *isSuccessful = VARIANT_FALSE;
  if (source.vt != VT_UNKNOWN || !source.punkVal) return E_INVALIDARG;
  // An IStream is a sequential stream too, and an object may answer only the
  // derived interface; either one lends its Read to the parser.
  CComPtr<ISequentialStream> stream;
  if (FAILED(source.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream)))) {
    CComPtr<IStream> full;
    if (FAILED(source.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&full)))) {
      return E_INVALIDARG;
    }
    stream = full;
  }
  return Guarded([&] {
    CTreeParser parser(preserveWhiteSpace_, false);
    // Streams may hand out less than asked (a pipe does); libxml2 wants full
    // buffers, at least at the start where it detects the encoding, so each
    // request is filled until the stream has nothing more.
    const CTreeParser::Reader read = [&stream](char* buffer, int size, int& got) {
      got = 0;
      while (got < size) {
        ULONG count = 0;
        const HRESULT hr = stream->Read(buffer + got, static_cast<ULONG>(size - got), &count);
        if (FAILED(hr)) return hr;
        // A zero count ends the stream; the buffer may then be only partly filled, and got says
        // how much.
        if (count == 0) break;
        // Clamping to the space left keeps got at or below size even when a stream reports more
        // bytes than it was asked for.
        got += static_cast<int>(std::min<ULONG>(count, static_cast<ULONG>(size - got)));
      }
      return S_OK;
    };
    return FinishLoad(parser, parser.Parse(read), isSuccessful);
  });
}

HRESULT CDomDocument::loadXML(BSTR xml, VARIANT_BOOL* isSuccessful) {
  if (!isSuccessful) return E_POINTER;
  *isSuccessful = VARIANT_FALSE;
  return Guarded([&] {
    std::string text;
    // Text that cannot become UTF-8 is reported like malformed XML (S_FALSE) with no line or
    // column.
    if (!Utf8FromUtf16(ViewOf(xml), text)) {
      lastLoad_ = ParseFailure{XML_E_PARSE, "The text holds an unpaired surrogate", 0, 0};
      return S_FALSE;
    }
    CTreeParser parser(preserveWhiteSpace_, true);
    std::size_t position = 0;
    const CTreeParser::Reader read = [&text, &position](char* buffer, int size, int& got) {
      // Copies whatever is left, up to size; once position reaches the end, got is 0, which ends
      // the parse input.
      const std::size_t n = std::min(text.size() - position, static_cast<std::size_t>(size));
      std::memcpy(buffer, text.data() + position, n);
      position += n;
      got = static_cast<int>(n);
      return S_OK;
    };
    return FinishLoad(parser, parser.Parse(read), isSuccessful);
  });
}

HRESULT CDomDocument::FinishLoad(const CTreeParser& parser, std::shared_ptr<CXmlTree> tree,
                                 VARIANT_BOOL* isSuccessful) {
  // A failed parse leaves the current tree and its nodes untouched; only lastLoad_ changes.
  if (!tree) {
    lastLoad_ = parser.Failure();
    // A document that does not parse is an answer (S_FALSE); a source that
    // cannot be read, or memory running out, is a failure of the call.
    return lastLoad_.code == XML_E_PARSE ? S_FALSE : lastLoad_.code;
  }
  const NodeRef ref = DocumentRef(*tree);
  ReplaceTree(std::move(tree), ref);
  // Clears the failure left by an earlier load, so get_parseError describes this successful load.
  lastLoad_ = ParseFailure();
  *isSuccessful = VARIANT_TRUE;
  return S_OK;
}

HRESULT CDomDocument::get_parseError(IXMLDOMParseError** error) { return CreateParseError(lastLoad_, error); }

HRESULT CDomDocument::get_preserveWhiteSpace(VARIANT_BOOL* preserve) {
  if (!preserve) return E_POINTER;
  *preserve = preserveWhiteSpace_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CDomDocument::put_preserveWhiteSpace(VARIANT_BOOL preserve) {
  preserveWhiteSpace_ = preserve != VARIANT_FALSE;
  return S_OK;
}

HRESULT CDomDocument::setProperty(BSTR name, VARIANT value) {
  if (value.vt != VT_BSTR) return E_INVALIDARG;
  const std::u16string_view key = ViewOf(name);
  const std::u16string_view text = ViewOf(value.bstrVal);
  if (key == u"SelectionLanguage") {
    if (text == u"XPath") return S_OK;
    // "XSLPattern" gives E_FAIL, and any other language name gives E_INVALIDARG.
    return text == u"XSLPattern" ? E_FAIL : E_INVALIDARG;
  }
  if (key != u"SelectionNamespaces") return E_INVALIDARG;
  return Guarded([&] {
    std::string bindings;
    SelectionBindings parsed;
    // The list is fully parsed before anything is stored, so a bad list leaves the earlier
    // bindings in force.
    if (!Utf8FromUtf16(text, bindings) || FAILED(ParseSelectionNamespaces(bindings, parsed))) {
      return E_INVALIDARG;
    }
    // The copy is made before either member changes, so an allocation failure here cannot leave
    // bindings_ and selectionNamespaces_ out of step.
    std::u16string copy(text);
    bindings_ = std::move(parsed);
    selectionNamespaces_ = std::move(copy);
    return S_OK;
  });
}

HRESULT CDomDocument::getProperty(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  const std::u16string_view key = ViewOf(name);
  std::u16string_view text;
  if (key == u"SelectionLanguage") {
    text = u"XPath";
  } else if (key == u"SelectionNamespaces") {
    // Returns the text exactly as it was last set, not rebuilt from the parsed bindings.
    text = selectionNamespaces_;
  } else {
    return E_INVALIDARG;
  }
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!copy) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = copy;
  return S_OK;
}

}  // namespace xmlsvc

HRESULT CreateDOMDocument60(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // libxml2 must be initialised once before threads use it; jobs run on
  // threads of their own.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  return xmlsvc::Guarded([&] {
    auto* document = new xmlsvc::CDomDocument();
    const HRESULT hr = document->QueryInterface(riid, object);
    // Release balances the reference the object started with, so a failed QueryInterface frees the
    // object and a successful one leaves only the caller's reference.
    document->Release();
    return hr;
  });
}
