#pragma once
// The command's options that write watermark, paper and resolution settings
// into the job's print ticket, parsed and checked. Each option records a
// value the ticket keywords can express; the ticket builder writes them.
//
//   --text TEXT            the watermark text, at most 1000 characters, with the fields
//                          of text_fields.h (required by the other watermark options)
//   --font FACE            font face name
//   --size POINTS          font size, 1 to 1000 points
//   --style regular|bold|italic|bolditalic
//   --color RRGGBB         text colour (a leading "#" is allowed)
//   --density PERCENT      grey density instead of a colour, 0 to 100
//   --transparency PERCENT 0 (opaque) to 100
//   --angle DEGREES        -360 to 360, counter-clockwise
//   --position X,Y         percent of the printable area from its centre, -100 to 100
//   --frame none|circle|square
//   --repeat               tile the watermark over the page
//   --first-page-only      only the first page of each document
//   --remove               take out the watermark an earlier run drew (excludes the
//                          options above)
//   --paper auto|a3|a4|a5|letter|legal      (auto: each page's own)
//   --orientation auto|portrait|landscape
//   --resolution 600|1200

#include <array>
#include <optional>
#include <string>

struct WatermarkOptions {
  // The watermark itself; unset values take the builder's defaults.
  std::optional<std::string> text;  // as given, fields unfilled
  std::optional<std::string> fontName;
  std::optional<int> fontSize;
  std::optional<std::string> fontStyle;  // option name: "Regular", "Italic", "Bold", "BoldItalic"
  std::optional<std::array<int, 3>> color;  // red, green, blue
  std::optional<int> density;
  std::optional<int> transparency;
  std::optional<int> angle;
  std::optional<std::array<int, 2>> position;  // x, y
  std::optional<std::string> frame;  // "OFF", "Circle" or "Square"
  bool repeat = false;
  bool firstPageOnly = false;
  bool watermarkGiven = false;  // any option above was given
  // Take out the marks an earlier run drew, and draw none.
  bool remove = false;

  // The page the watermark is laid out on.
  std::optional<std::string> paper;        // a name of the paper table (canonical spelling); unset: auto
  std::optional<std::string> orientation;  // "Portrait" or "Landscape"; unset: auto
  std::optional<int> resolution;           // 600 or 1200 dots per inch

  // True when the command has a ticket to build.
  bool Any() const { return watermarkGiven || remove || paper || orientation || resolution; }
};

// How an option of this family is spelled and whether it takes a value.
struct WatermarkOptionName {
  const char* name;
  bool takesValue;
};

// The option called name ("--text"), or null when it is not one of these.
const WatermarkOptionName* FindWatermarkOption(const std::string& name);

// Checks value and records it for option. Returns the one-line error for a
// value the option refuses, or "" when it is taken.
std::string SetWatermarkOption(WatermarkOptions& options, const WatermarkOptionName& option,
                               const std::string& value);

// "" when value may be the text of option in a ticket (UTF-8 without
// control characters), else the one-line error.
std::string CheckOptionText(const char* option, const std::string& value);
// "" when text may be the watermark text, fields filled or not (at most
// 1000 characters), else the one-line error.
std::string CheckWatermarkText(const std::string& text);

// Checks the options together once all are parsed: "" when they fit.
std::string CheckWatermarkOptions(const WatermarkOptions& options);

// A paper the --paper option knows: its name in the ticket, and its size in
// hundredths of a millimetre.
struct PaperSizeEntry {
  const char* name;
  int width;
  int height;
};
const PaperSizeEntry* FindPaperSize(const std::string& name);
