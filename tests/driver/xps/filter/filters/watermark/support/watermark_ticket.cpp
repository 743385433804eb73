/*
 * Builds the XML text of watermark print tickets by plain string concatenation, with no shared
 * state between helpers. Option, ScoredValue and Feature wrap names in the qxdm prefix and nest
 * content. PaperBlock, ColorFeatures and WatermarkFeature turn the fields of a WatermarkTicket
 * into features. WatermarkTicketText places them between the fixed root start and end in a set
 * order. PlainTicketText keeps only the root and its collate feature, and Utf8 gives the bytes for
 * a ticket part.
 */
#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"

#include <string_view>

#include "platform/xml/utf.h"

namespace {

// The root declares every prefix the helpers emit (psf, xsi, xsd, qxdm) and already holds one
// standard feature, so even the plain ticket has content.
constexpr char16_t kRootStart[] =
    u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    u"xmlns:qx=\"http://schemas.xps-watermark.example/windows/printing/printschema/Tessera\" "
    u"xmlns:qxdm=\"http://schemas.xps-watermark.example/windows/printing/printschema/Devmode\" version=\"1\">"
    u"<psf:Feature name=\"psk:DocumentCollate\"><psf:Option name=\"psk:Collated\"/></psf:Feature>";
constexpr char16_t kRootEnd[] = u"</psf:PrintTicket>";

// std::to_string yields only ASCII digits and a minus sign, so widening each char to char16_t is
// exact: -30 becomes u"-30".
std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Only values placed in element text pass through here (via ScoredValue), so "Tom & Jerry <3"
// becomes "Tom &amp; Jerry &lt;3"; names given to Option and Feature are written unescaped.
std::u16string Escaped(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string Option(std::u16string_view name) { return u"<psf:Option name=\"qxdm:" + std::u16string(name) + u"\"/>"; }

std::u16string ScoredValue(std::u16string_view property, std::u16string_view type, std::u16string_view value) {
  return u"<psf:ScoredProperty name=\"qxdm:" + std::u16string(property) + u"\"><psf:Value xsi:type=\"xsd:" +
         std::u16string(type) + u"\">" + Escaped(value) + u"</psf:Value></psf:ScoredProperty>";
}

std::u16string Feature(std::u16string_view name, std::u16string_view content) {
  return u"<psf:Feature name=\"qxdm:" + std::u16string(name) + u"\">" + std::u16string(content) + u"</psf:Feature>";
}

// A feature whose "Ref" scored property holds the value directly.
std::u16string RefFeature(std::u16string_view name, std::u16string_view type, std::u16string_view value) {
  // The option carries no name attribute, and the value sits in a scored property called "Ref".
  return Feature(name, u"<psf:Option>" + ScoredValue(u"Ref", type, value) + u"</psf:Option>");
}

// One paper-size block ("PageQXdmPaperSize" or "PageQXdmOutputPaperSize"),
// the same sheet in both.
std::u16string PaperBlock(std::u16string_view feature, const WatermarkTicket& ticket) {
  // kNames follows the order of WatermarkTicket::paperDots, and both hold six entries, so index i
  // pairs each dot value with its property name.
  static constexpr const char16_t* kNames[] = {u"WidthDot", u"HeightDot", u"PrintableWidthDot",
                                               u"PrintableHeightDot", u"MarginDotX", u"MarginDotY"};
  const std::u16string prefix(feature);
  // Width and height are fixed at 21000 and 29700 whatever the dots say; only the six dot
  // properties follow the ticket.
  std::u16string paper = u"<psf:Option name=\"qxdm:A4\">" + ScoredValue(prefix + u"Width", u"integer", u"21000") +
                         ScoredValue(prefix + u"Height", u"integer", u"29700");
  for (std::size_t i = 0; i < ticket.paperDots.size(); ++i) {
    paper += ScoredValue(prefix + kNames[i], u"integer", Number(ticket.paperDots[i]));
  }
  paper += u"</psf:Option>";
  return Feature(feature, paper);
}

std::u16string ColorFeatures(const WatermarkTicket& ticket) {
  std::u16string features;
  // The colour feature is written only when a colour is set, while the density feature is always
  // written.
  if (ticket.color) {
    features += Feature(u"PageQXdmWatermarkTextFontColor",
                        u"<psf:Option name=\"qxdm:Custom\">" +
                            ScoredValue(u"PageQXdmWatermarkTextFontColorRCustom", u"integer", Number((*ticket.color)[0])) +
                            ScoredValue(u"PageQXdmWatermarkTextFontColorGCustom", u"integer", Number((*ticket.color)[1])) +
                            ScoredValue(u"PageQXdmWatermarkTextFontColorBCustom", u"integer", Number((*ticket.color)[2])) +
                            u"</psf:Option>");
  }
  features += Feature(u"PageQXdmWatermarkTextFontDensity",
                      u"<psf:Option name=\"qxdm:Custom\">" +
                          ScoredValue(u"PageQXdmWatermarkTextFontDensityPercentCustom", u"integer",
                                      Number(ticket.density)) +
                          u"</psf:Option>");
  return features;
}

std::u16string WatermarkFeature(const WatermarkTicket& ticket) {
  std::u16string content = Option(ticket.watermarkOption);
  content += RefFeature(u"PageQXdmWatermarkText", u"string", ticket.text);
  content += RefFeature(u"PageQXdmWatermarkPositionX", u"integer", Number(ticket.positionX));
  content += RefFeature(u"PageQXdmWatermarkPositionY", u"integer", Number(ticket.positionY));
  content += RefFeature(u"PageQXdmWatermarkAngle", u"integer", Number(ticket.angle));
  content += RefFeature(u"PageQXdmWatermarkTextFontSizePoint", u"integer", Number(ticket.fontSize));
  content += Feature(u"PageQXdmWatermarkTextFontName",
                     u"<psf:Option>" + ScoredValue(u"PageQXdmWatermarkTextFontNameText", u"string", ticket.fontName) +
                         u"</psf:Option>");
  content += Feature(u"PageQXdmWatermarkTextFontStyle", Option(ticket.fontStyle));
  content += ColorFeatures(ticket);
  // The ON/OFF choice follows whether the optional is set, and the percent property is always
  // present, holding 0 when transparency is off.
  content += Feature(u"PageQXdmWatermarkTransparent", Option(ticket.transparency ? u"ON" : u"OFF"));
  content += RefFeature(u"PageQXdmWatermarkTransparentPercent", u"integer", Number(ticket.transparency.value_or(0)));
  // The box type is nested inside the ON option only for a non-empty frame; an empty frame gives a
  // bare OFF option.
  content += ticket.frame.empty()
                 ? Feature(u"PageQXdmWatermarkTextFontBox", Option(u"OFF"))
                 : Feature(u"PageQXdmWatermarkTextFontBox",
                           Option(u"ON") + Feature(u"PageQXdmWatermarkTextFontBoxType", Option(ticket.frame)));
  content += Feature(u"PageQXdmWatermarkFirstPageOnly", Option(ticket.firstPageOnly ? u"ON" : u"OFF"));
  content += Feature(u"PageQXdmWatermarkRepeat", Option(ticket.repeat ? u"ON" : u"OFF"));
  return Feature(u"PageQXdmWatermark", content);
}

}  // namespace

std::u16string WatermarkTicketText(const WatermarkTicket& ticket) {
  // Order is resolution, orientation, the two paper blocks with identical dots, then the whole
  // watermark family.
  return kRootStart + Feature(u"JobQXdmPrintQualityResolutionForFilter", Option(ticket.resolution)) +
         Feature(u"PageQXdmPaperOrientation", Option(ticket.orientation)) +
         PaperBlock(u"PageQXdmPaperSize", ticket) + PaperBlock(u"PageQXdmOutputPaperSize", ticket) +
         WatermarkFeature(ticket) + kRootEnd;
}

std::u16string PlainTicketText() { return std::u16string(kRootStart) + kRootEnd; }

std::string Utf8(const std::u16string& text) {
  std::string out;
  // A failed conversion yields an empty string rather than a partly converted one.
  if (!xmlsvc::Utf8FromUtf16(text, out)) out.clear();
  return out;
}
