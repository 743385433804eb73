#pragma once
// Print tickets for the tests: a COM apartment for the thread, tickets parsed
// into real DOM documents from text or from the shared fixture files, and
// the namespace declarations tickets are written with.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

// The standard root declarations: framework psf, keywords psk, xsi, xsd and
// the private namespaces under qx and qxdm. Functions rather than constants:
// tests of other files build their own constants from them, and constants
// of two files have no order of initialisation.
std::u16string StandardDeclarations();
// The same without the two private namespaces.
std::u16string PublicDeclarations();

// One root declaration, " xmlns:prefix=\"uri\"".
std::u16string Declaration(std::u16string_view prefix, const WCHAR* uri);

// A PrintTicket document: the root psf:PrintTicket with the given
// declarations and body.
std::u16string TicketText(std::u16string_view body,
                          std::u16string_view declarations = StandardDeclarations());

// Rewrites a ticket written with the standard prefixes to use others: the
// framework under ns0000, the devmode namespace under ns0001, the keywords
// under ns0002, the private keywords under ns0003.
std::u16string WithNumberedPrefixes(std::u16string text);

// The bytes of a file of tests/fixtures/tickets.
std::string FixtureBytes(const char* fileName);

// Replaces every occurrence of from in text by to.
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to);

// Tests that touch the XML services run inside an apartment.
class TicketTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses the text; fails the test (and returns null) when it does not parse.
  // White space between elements is dropped unless asked for, as in the
  // effective tickets the readers see.
  CComPtr<IXMLDOMDocument2> Parse(std::u16string_view xml, bool preserveWhiteSpace = false);
  // Parses a file of tests/fixtures/tickets through a stream, as the filter
  // loads tickets.
  CComPtr<IXMLDOMDocument2> ParseFixture(const char* fileName);
  // The document's serialised XML.
  std::u16string Xml(IXMLDOMDocument2* dom);
};

// Names the two runs of a test parameterised on WithNumberedPrefixes.
std::string PrefixVariantName(const ::testing::TestParamInfo<bool>& variant);

// Text of a system string, for assertions ("" for null).
std::u16string Text(const WCHAR* text);
