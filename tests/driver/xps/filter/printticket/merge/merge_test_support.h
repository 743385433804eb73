#pragma once
// What the merge tests share: tickets as UTF-8 bytes in memory streams, a
// run of MergePrintTicket with everything it produced, and two compact views
// of a ticket that make expectations one line each:
//
//   Outline:      psf:PrintTicket{psf:Feature[qxdm:F]{psf:Option[qxdm:OFF]}}
//                 (elements by qualified name, the name attribute in [], a
//                 Value's type attribute in () and its text after =)
//   Declarations: {"psf=FW", "psk=PSK", "qxdm=DM"}
//                 (the root's prefix declarations, in order, the known
//                 namespaces by role: FW framework, PSK keywords, DM private
//                 devmode, QX private keywords, XSI, XSD; others as written)

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/stream.h"
#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

// The UTF-8 bytes of a UTF-16 text.
std::string Utf8(std::u16string_view text);
// A memory stream holding bytes, at its start.
CComPtr<IStream> StreamOf(const std::string& bytes);
// Everything a stream holds, from its start.
std::string BytesOf(IStream* stream);

std::u16string Outline(IXMLDOMNode* node);
std::vector<std::u16string> Declarations(IXMLDOMDocument2* dom);

struct MergeRun {
  HRESULT result = E_UNEXPECTED;
  std::u16string message;         // "" when none was given
  std::string output;             // the result stream's bytes
  CComPtr<IXMLDOMDocument2> dom;  // the output parsed, when there is any
  std::u16string outline;         // Outline of dom's root
  std::vector<std::u16string> declarations;
};

class MergeTest : public TicketTest {
 protected:
  // MergePrintTicket over streams of the two tickets (UTF-8 bytes).
  MergeRun Merge(const std::string& base, const std::string& delta, LONG scope);
  // The same with tickets given as text.
  MergeRun Merge(std::u16string_view base, std::u16string_view delta, LONG scope);
  // Parses UTF-8 bytes through a stream; fails the test (and returns null)
  // when they do not parse.
  CComPtr<IXMLDOMDocument2> ParseBytes(const std::string& bytes);
  // The root element of a parsed document.
  CComPtr<IXMLDOMNode> Root(IXMLDOMDocument2* dom);
};
