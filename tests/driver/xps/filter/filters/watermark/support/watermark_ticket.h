#pragma once
// Print tickets that ask for a watermark, written the way the device's driver
// writes them (every keyword of the watermark family, both paper-size
// blocks, the orientation and the resolution), from a record a test changes
// field by field. The defaults describe a plain watermark on A4 portrait at
// 600 dots per inch.

#include <array>
#include <optional>
#include <string>

struct WatermarkTicket {
  std::u16string watermarkOption = u"ON";
  std::u16string text = u"DRAFT";
  std::u16string fontName = u"Liberation Sans";
  std::u16string fontStyle = u"Regular";  // Regular, Italic, Bold, BoldItalic
  int fontSize = 48;
  int positionX = 0;
  int positionY = 0;
  int angle = 45;
  // A custom colour when set; otherwise the density gives a grey.
  std::optional<std::array<int, 3>> color;
  int density = 50;
  // Transparency switched on with this percent when set.
  std::optional<int> transparency;
  std::u16string frame;  // empty: none; "Circle" or "Square"
  bool firstPageOnly = false;
  bool repeat = false;
  std::u16string orientation = u"Portrait";
  // The paper block in dots: width, height, printable width and height,
  // margins x and y.
  std::array<int, 6> paperDots = {4960, 7015, 4760, 6815, 100, 100};
  std::u16string resolution = u"600dpi";
};

// The whole ticket as XML text.
std::u16string WatermarkTicketText(const WatermarkTicket& ticket);

// A ticket with standard keywords only: it names no watermark.
std::u16string PlainTicketText();

// UTF-8 of a text, for a ticket part's bytes; empty for text that is not
// valid UTF-16.
std::string Utf8(const std::u16string& text);
