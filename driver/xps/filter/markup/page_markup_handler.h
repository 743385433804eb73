#pragma once
// CPageMarkupHandler: the content handler that writes a fixed page back, one
// reader event at a time, into the page's write stream, and puts the
// watermark's page markup in as the last child of FixedPage, so that the
// watermark is drawn above everything else on the page.
//
// What the stream receives, as UTF-8 without a byte-order mark:
//   - the declaration <?xml version="1.0" encoding="utf-8"?>, whatever the
//     source's encoding;
//   - every element with its qualified name as written and its attributes in
//     source order, namespace declarations among them (the prefix-mapping
//     events write nothing); every value escaped for a double-quoted
//     attribute (attribute_escape.h), UnicodeString by its own rule;
//   - an element without children as an empty-element tag, any other with a
//     separate end tag; the start tag of FixedPage is closed at once;
//   - before the end tag of FixedPage (an unprefixed, exact match), the
//     watermark's page markup, when the handler has a watermark;
//   - without the canvases of earlier marks the caller names
//     (mark_canvas_matcher.h): a page stamped again gets its new mark in
//     place of the old one, never on top of it.
// Character data, white space, comments and processing instructions are
// dropped: a fixed page carries its content in elements and attributes, and
// the output has no white space between tags.
//
// Ownership: the page flow creates one handler per page over the page's
// write stream (referenced here, released by the destructor), the page's
// watermark and the earlier marks' pattern (neither referenced: they must
// outlive the handler). The creator keeps
// its creation reference until the page is done and releases it after the
// reader, so the references the reader takes and drops never destroy the
// handler during the parse. Events return HRESULTs and never throw; a failed
// event writes nothing of itself, and its failure ends the parse.

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/xps/filter/markup/mark_canvas_matcher.h"
#include "driver/xps/filter/markup/markup_handler_base.h"
#include "platform/com/comptr.h"
#include "platform/xml/sax_utf8.h"

class CPageMarkupSource;

// The reader hands this handler its element events as UTF-8
// (ISAXUtf8ContentHandler), which the page is written in: names and values
// go from the reader's buffers to the byte buffer without a conversion or a
// copy of their own. The UTF-16 events of ISAXContentHandler, for any other
// caller, are converted and written by the same code, so both write the
// same bytes.
class CPageMarkupHandler final : public CMarkupHandlerBase, public ISAXUtf8ContentHandler {
 public:
  // A null watermark adds nothing (a page whose earlier mark is only taken
  // out); a null pattern keeps every canvas. Throws CXDException: E_POINTER
  // for a null stream, E_OUTOFMEMORY when the byte buffer cannot be had.
  CPageMarkupHandler(IPrintWriteStream* stream, CPageMarkupSource* watermark,
                     const EarlierMarkPattern* earlierMarks = nullptr);

  // IUnknown of both interfaces: answers ISAXContentHandler and
  // ISAXUtf8ContentHandler, with one reference count.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return CMarkupHandlerBase::AddRef(); }
  ULONG Release() override { return CMarkupHandlerBase::Release(); }

  // Writes the UTF-8 declaration.
  HRESULT startDocument() override;
  // Closes a start tag left open, then writes the new start tag, left open
  // until the next event shows whether the element has children. A failure
  // to read an attribute fails the element: nothing of it is written, since
  // a page that silently lost an attribute would pass for intact.
  HRESULT startElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                       int localNameLength, const WCHAR* qName, int qNameLength,
                       ISAXAttributes* attributes) override;
  // "/>" when the element had no children, its end tag otherwise; for
  // FixedPage the watermark's page markup first. A failure of the
  // watermark's PreparePageMarkup or GetMarkup is returned and suppresses the
  // end tag as well.
  HRESULT endElement(const WCHAR* namespaceUri, int namespaceUriLength, const WCHAR* localName,
                     int localNameLength, const WCHAR* qName, int qNameLength) override;

  // The same two events in UTF-8; text is dropped as in UTF-16.
  HRESULT startElementUtf8(const SaxUtf8Name& name, std::span<const SaxUtf8Attribute> attributes) override;
  HRESULT endElementUtf8(const SaxUtf8Name& name) override;
  HRESULT charactersUtf8(std::string_view chars) override;

  // After the parse: the dictionaries (as the pattern names them) whose
  // canvases were dropped, in page order.
  const std::vector<std::string>& DroppedDictionaries() const { return dropped_; }
  // Whether the markup kept still names part (absolute, UTF-8) in a Source
  // or FontUri attribute; recorded only with a pattern.
  bool KeepsReferenceTo(std::string_view part) const;

 private:
  ~CPageMarkupHandler() override = default;

  // "<" and the name, after the ">" of a start tag left open. The
  // namespace is needed only with a pattern (null when not converted).
  void BeginStartTag(std::string_view qName, std::optional<std::string_view> namespaceUri);
  // Attribute ::= S Name Eq '"' AttValue '"'
  void AppendAttribute(std::string_view qName, std::string_view value);
  HRESULT AppendAttributes(ISAXAttributes* attributes);
  // Closes the page element's start tag at once, remembers the element and
  // writes the tag.
  HRESULT EndStartTag(std::string_view qName);
  HRESULT WriteEndTag(std::string_view qName);
  HRESULT AppendWatermarkMarkup();
  // text_ of a tag, to the stream or, inside what may be an earlier mark's
  // canvas, held back until the canvas shows what it is.
  HRESULT EmitStartTag(std::string_view qName);
  HRESULT EmitEndTag(std::string_view qName);
  // Writes what was held back: the canvas turned out to be the page's own.
  HRESULT ReleaseHeld();
  void NoteReference(std::string_view qName, std::string_view value);

  CComPtr<IPrintWriteStream> stream_;
  // Qualified name of the element started last.
  std::string lastElement_;
  // The start tag written last still lacks its ">".
  bool startTagOpen_ = false;
  CPageMarkupSource* watermark_;
  // Open elements around the next one (0 for the page element).
  int depth_ = 0;
  // With a pattern only: the recogniser, the page element's namespace, the
  // namespace of the tag being read, the tags held back, the references of
  // the tag being read and of the tags held back, and what the page kept.
  std::optional<CMarkCanvasMatcher> matcher_;
  std::string pageNamespace_;
  std::string tagNamespace_;
  bool inPageNamespace_ = false;
  std::string held_;
  std::vector<std::string> tagReferences_;
  std::vector<std::string> heldReferences_;
  std::set<std::string, std::less<>> keptReferences_;
  std::vector<std::string> dropped_;
  // Scratch space of one event, kept to reuse its storage: the event's
  // text, and UTF-16 names and values converted to UTF-8.
  std::string text_;
  std::string name_;
  std::string value_;
};
