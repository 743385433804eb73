#pragma once
// Parsing text into a CXmlTree with libxml2, pulling the input in chunks.
//
// Parsing is safe by default:
// - nothing is fetched: no network (XML_PARSE_NONET), no external DTD subset
//   (no XML_PARSE_DTDLOAD), and a declaration of an external or unparsed
//   entity fails the parse, so no file or URL is ever opened;
// - internal entities are expanded, within libxml2's default bounds on
//   entity amplification and nesting depth (XML_PARSE_HUGE is never set), so
//   "billion laughs" and quadratic blow-up documents fail instead of eating
//   memory;
// - the document must be namespace-well-formed: an undeclared prefix or an
//   attribute given twice under two prefixes of one namespace fails.
//
// libxml2 keeps namespace declarations apart from attributes; to show them
// in source order the parser runs libxml2's tree builder through the start
// tag callback that still sees the attributes as written, and records the
// order of start tags that interleave the two.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/xml/tree.h"

namespace xmlsvc {

struct ParseFailure {
  HRESULT code = S_OK;
  std::string reason;  // UTF-8, with the position when one is known
  int line = 0;
  int column = 0;
};

class CTreeParser {
 public:
  // Fills buffer with up to size bytes and sets read (0 at the end of the
  // input), or returns a failure.
  using Reader = std::function<HRESULT(char* buffer, int size, int& read)>;

  // textIsUtf8: the bytes are UTF-8 whatever the XML declaration says (text
  // that arrived as UTF-16 through loadXML and was converted).
  CTreeParser(bool preserveWhiteSpace, bool textIsUtf8);
  CTreeParser(const CTreeParser&) = delete;
  CTreeParser& operator=(const CTreeParser&) = delete;

  // Parses everything read gives. The tree on success, null on failure (see
  // Failure; a failure of read is reported with its own code).
  std::shared_ptr<CXmlTree> Parse(const Reader& read);
  const ParseFailure& Failure() const { return failure_; }

  // Called from libxml2's callbacks.
  void Fail(HRESULT code, std::string reason, int line, int column);
  void RecordOrder(const xmlNode* element, std::vector<std::string> names);
  HRESULT Read(char* buffer, int size, int& read) { return (*reader_)(buffer, size, read); }

 private:
  bool preserveWhiteSpace_;
  bool textIsUtf8_;
  const Reader* reader_ = nullptr;
  ParseFailure failure_;
  std::unordered_map<const xmlNode*, std::vector<std::string>> order_;
};

}  // namespace xmlsvc
