#pragma once
// An extension of the event reader's content handler for handlers that write
// the document back as UTF-8: the element and text events arrive as UTF-8
// views of the reader's own buffers, so that nothing is converted to UTF-16
// and back, and nothing is copied per attribute.
//
// A content handler opts in by answering IID_ISAXUtf8ContentHandler from
// QueryInterface. The reader asks once, when a parse starts; if the handler
// answers, every startElement, endElement and characters event of that parse
// goes to these operations instead of their ISAXContentHandler namesakes,
// with the same meaning, order and checks. All other events
// (putDocumentLocator, startDocument, endDocument, the prefix mappings,
// processing instructions, skipped entities) still arrive through
// ISAXContentHandler.
//
// Views are valid UTF-8 (the reader refuses a document whose text is not
// valid Unicode) and are valid only until the event returns.

#include <span>
#include <string_view>

#include "platform/com/unknown.h"

// One attribute of a start tag, as ISAXAttributes describes it: namespace
// URI (empty for an unprefixed attribute and for declarations), local name,
// qualified name as written, and the value with references resolved and
// normalised.
struct SaxUtf8Attribute {
  std::string_view namespaceUri;
  std::string_view localName;
  std::string_view qName;
  std::string_view value;
};

// An element's names: its namespace URI (empty for none), local name and
// qualified name as written.
struct SaxUtf8Name {
  std::string_view namespaceUri;
  std::string_view localName;
  std::string_view qName;
};

class ISAXUtf8ContentHandler : public IUnknown {
 public:
  // The attributes in source order, namespace declarations among them.
  virtual HRESULT startElementUtf8(const SaxUtf8Name& name, std::span<const SaxUtf8Attribute> attributes) = 0;
  virtual HRESULT endElementUtf8(const SaxUtf8Name& name) = 0;
  // Character data, references resolved; one run of text may arrive in
  // several calls.
  virtual HRESULT charactersUtf8(std::string_view chars) = 0;
};

inline constexpr IID IID_ISAXUtf8ContentHandler = {0x9b744b61, 0x36a3, 0x4ec6, {0xb2, 0x25, 0xb5, 0xb1, 0x4c, 0x40, 0x5b, 0xfb}};
XPSWM_DECLARE_IID(ISAXUtf8ContentHandler, IID_ISAXUtf8ContentHandler);
