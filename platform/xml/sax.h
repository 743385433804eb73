#pragma once
// The event-driven XML reader (the SAXXMLReader60 class of
// platform/xml/classes.h). Fixed pages are streamed through it into the
// markup re-serialiser.
//
// Strings handed to a content handler are UTF-16 with an explicit length in
// characters; they are owned by the reader and valid only until the handler
// event returns (copy what must outlive the call). A string of length 0 may
// be passed as a pointer to an empty text, never as null.

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Where the reader is in the source, for the handler's messages.
class ISAXLocator : public IUnknown {
 public:
  // From 1; the position of the event being reported.
  virtual HRESULT getLineNumber(int* line) = 0;
  virtual HRESULT getColumnNumber(int* column) = 0;
};

// The attributes of one start tag, in source order. Namespace declarations
// (xmlns, xmlns:p) are among them, as written. Values have entity and
// character references resolved and attribute-value normalisation applied.
// Valid only during the startElement call that hands it out.
class ISAXAttributes : public IUnknown {
 public:
  virtual HRESULT getLength(int* length) = 0;
  // The namespace URI (empty for an unprefixed attribute and for
  // declarations), local name and qualified name of attribute index. Any
  // out pair may be null when not wanted. E_INVALIDARG for an index outside
  // 0..length-1.
  virtual HRESULT getName(int index, const WCHAR** uri, int* uriLength, const WCHAR** localName,
                          int* localNameLength, const WCHAR** qName, int* qNameLength) = 0;
  virtual HRESULT getQName(int index, const WCHAR** qName, int* qNameLength) = 0;
  virtual HRESULT getValue(int index, const WCHAR** value, int* valueLength) = 0;
  // The value of the attribute of that qualified name; E_INVALIDARG when the
  // element has none.
  virtual HRESULT getValueFromQName(const WCHAR* qName, int qNameLength, const WCHAR** value,
                                    int* valueLength) = 0;
};

// Receives the document's events, in document order. Any failure returned
// by an event ends the parse; parse then returns that failure.
class ISAXContentHandler : public IUnknown {
 public:
  // Once, before startDocument. The locator is valid until endDocument.
  virtual HRESULT putDocumentLocator(ISAXLocator* locator) = 0;
  virtual HRESULT startDocument() = 0;
  // After the last event of a well-formed document only.
  virtual HRESULT endDocument() = 0;
  // For each declaration of a start tag, before its startElement; prefix is
  // empty for a default declaration.
  virtual HRESULT startPrefixMapping(const WCHAR* prefix, int prefixLength, const WCHAR* uri,
                                     int uriLength) = 0;
  // After the endElement of the element that declared the prefix.
  virtual HRESULT endPrefixMapping(const WCHAR* prefix, int prefixLength) = 0;
  // The element's namespace URI (resolved from the declarations in scope;
  // empty for none), its local name and its qualified name as written.
  virtual HRESULT startElement(const WCHAR* namespaceUri, int namespaceUriLength,
                               const WCHAR* localName, int localNameLength, const WCHAR* qName,
                               int qNameLength, ISAXAttributes* attributes) = 0;
  virtual HRESULT endElement(const WCHAR* namespaceUri, int namespaceUriLength,
                             const WCHAR* localName, int localNameLength, const WCHAR* qName,
                             int qNameLength) = 0;
  // Character data, references resolved; one run of text may arrive in
  // several calls. White space inside elements arrives here too.
  virtual HRESULT characters(const WCHAR* chars, int length) = 0;
  // White space a validating reader knows to be insignificant. This reader
  // does not validate, so it never calls it: white space inside elements
  // arrives through characters, and white space outside the document
  // element is not part of the content and is not reported.
  virtual HRESULT ignorableWhitespace(const WCHAR* chars, int length) = 0;
  // Processing instructions other than the XML declaration; data may be
  // empty.
  virtual HRESULT processingInstruction(const WCHAR* target, int targetLength, const WCHAR* data,
                                        int dataLength) = 0;
  // A reference to an entity the reader does not expand (an external
  // entity, which is never fetched).
  virtual HRESULT skippedEntity(const WCHAR* name, int nameLength) = 0;
};

// Hears why the document failed to parse, where the fault is the
// document's: it is not well-formed, uses an undeclared prefix, repeats an
// attribute, declares an external entity or expands entities beyond the
// reader's bounds. Called at most once per parse, just before parse returns
// errorCode (XML_E_PARSE); the locator points at the fault and, like the
// message (one line, in the reader's words), is valid for the call only.
// The parse ends with errorCode whatever the handler returns. Failures of
// content handler events and of the stream are not reported here: parse
// returns their own codes.
class ISAXErrorHandler : public IUnknown {
 public:
  virtual HRESULT fatalError(ISAXLocator* locator, const WCHAR* message, HRESULT errorCode) = 0;
};

class ISAXXMLReader : public IUnknown {
 public:
  // Stores a reference to the handler (null removes it).
  virtual HRESULT putContentHandler(ISAXContentHandler* handler) = 0;
  // The handler held, with a reference; S_FALSE and null when none.
  virtual HRESULT getContentHandler(ISAXContentHandler** handler) = 0;
  // Stores a reference to the handler told why a parse failed (null
  // removes it; without one a failure is only the code parse returns).
  virtual HRESULT putErrorHandler(ISAXErrorHandler* handler) = 0;
  // Parses the whole source: VT_UNKNOWN holding an object that answers
  // ISequentialStream, read in chunks until its end. S_OK after endDocument;
  // the first failure of a handler event; XML_E_PARSE (platform/xml/errors.h)
  // for a document that is not well-formed, uses an undeclared prefix or
  // expands entities beyond the reader's bounds; the stream's failure when
  // it cannot be read; E_INVALIDARG for another source type; E_FAIL without
  // a content handler; E_UNEXPECTED when called from one of this reader's
  // own events. The reader is reusable after any outcome.
  virtual HRESULT parse(VARIANT source) = 0;
};

inline constexpr IID IID_ISAXLocator = {0x0000a5cf, 0x6032, 0x4626, {0xaf, 0x96, 0xba, 0x0a, 0x06, 0x1d, 0x36, 0x4b}};
inline constexpr IID IID_ISAXAttributes = {0x6f77b6ed, 0x157a, 0x4de4, {0x9c, 0x7e, 0xfd, 0xf8, 0xf5, 0xfe, 0xe9, 0xb4}};
inline constexpr IID IID_ISAXContentHandler = {0x04a711c1, 0x1c9b, 0x4171, {0x85, 0x42, 0x53, 0xcb, 0xd8, 0x09, 0x46, 0x22}};
inline constexpr IID IID_ISAXErrorHandler = {0x3c1d5e7a, 0x94b2, 0x4f0e, {0x8d, 0x61, 0x2a, 0x7f, 0xc4, 0x03, 0xbe, 0x59}};
inline constexpr IID IID_ISAXXMLReader = {0xbb622567, 0x8e0a, 0x42ca, {0xa9, 0x72, 0xba, 0xdd, 0x40, 0x47, 0xcf, 0xc8}};
XPSWM_DECLARE_IID(ISAXLocator, IID_ISAXLocator);
XPSWM_DECLARE_IID(ISAXAttributes, IID_ISAXAttributes);
XPSWM_DECLARE_IID(ISAXContentHandler, IID_ISAXContentHandler);
XPSWM_DECLARE_IID(ISAXErrorHandler, IID_ISAXErrorHandler);
XPSWM_DECLARE_IID(ISAXXMLReader, IID_ISAXXMLReader);
