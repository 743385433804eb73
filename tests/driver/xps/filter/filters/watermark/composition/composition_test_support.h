#pragma once
// What the composition tests share: the worked A4 sheet, a text measured as
// the tests say, the markup as UTF-8, and the markup parsed by the
// platform's DOM (which proves it well-formed and lets a test read one
// attribute without depending on the rest of the text).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/filters/watermark/composition/drawing_state.h"
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

namespace comptest {

// The XPS markup namespace and the resource key namespace, bound to the
// prefixes "xps" and "x" for XPath.
inline constexpr char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";
inline constexpr char kKeyNamespace[] = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";

std::string Utf8(std::u16string_view text);
inline std::string Utf8(const CWideBuffer& text) { return Utf8(text.Get() ? text.Get() : u""); }
std::u16string Utf16(const std::string& text);

// The parameters of the worked example: an A4 sheet (4960 x 7015 dots,
// printable 4760 x 6815, margins 100 and 100) in portrait at the resolution
// index resolution points to, the readers' starting settings with the text
// "COPY", positions 0, angle 0, no frame, no repeat.
WatermarkParams A4Params(const LONG* resolution);

// A text measured at width x height with the descent, heightWithoutDescent
// without it, no origin shift, pointSize points, drawn as four glyphs of one
// character each (the text "COPY").
WatermarkText MeasuredText(double width, double height, double heightWithoutDescent, int pointSize = 72);

// The glyph indices of MeasuredText.
inline const std::vector<USHORT> kCopyGlyphs = {38, 50, 51, 60};

// Every test runs in a single-threaded apartment, as the filter does.
class CompositionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// markup parsed into a new document whose XPath binds "xps" and "x"; fails
// the test (and returns null) when it does not parse.
CComPtr<IXMLDOMDocument2> ParseMarkup(std::u16string_view markup);
inline CComPtr<IXMLDOMDocument2> ParseMarkup(const CWideBuffer& markup) {
  return ParseMarkup(markup.Get() ? markup.Get() : u"");
}

// The text of the first node the expression selects, or "<none>".
std::string SelectText(IXMLDOMNode* context, const char* expression);
// How many nodes the expression selects.
long CountNodes(IXMLDOMNode* context, const char* expression);

}  // namespace comptest
