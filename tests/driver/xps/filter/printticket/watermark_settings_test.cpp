// ReadWatermarkSettings over small tickets. Every case starts from one
// complete watermark ticket and changes a few of its lines; the whole record
// is compared afterwards, so a step that reads too much, too little or in the
// wrong order shows.

#include "driver/xps/filter/printticket/watermark_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// The result the cases expect when a feature, option or parameter the reader needs is absent.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Builds a feature with one named option, both carrying the qxdm: prefix.
// OptionFeature(u"PageQXdmWatermarkRepeat", u"OFF") gives the repeat feature with option qxdm:OFF.
std::u16string OptionFeature(std::u16string_view name, std::u16string_view option) {
  return u"<psf:Feature name=\"qxdm:" + std::u16string(name) + u"\"><psf:Option name=\"qxdm:" +
         std::u16string(option) + u"\"/></psf:Feature>";
}

// The value goes in unescaped, so callers write XML entities themselves.
std::u16string ScoredValue(std::u16string_view property, std::u16string_view value) {
  return u"<psf:ScoredProperty name=\"qxdm:" + std::u16string(property) + u"\"><psf:Value>" +
         std::u16string(value) + u"</psf:Value></psf:ScoredProperty>";
}

std::u16string ValuesFeature(std::u16string_view name, std::u16string_view option,
                             const std::vector<std::pair<std::u16string, std::u16string>>& values) {
  // The scored properties go inside the named option in vector order. This lets a case leave out
  // one component, as the blue-less colour case does.
  std::u16string text = u"<psf:Feature name=\"qxdm:" + std::u16string(name) + u"\"><psf:Option name=\"qxdm:" +
                        std::u16string(option) + u"\">";
  for (const auto& [property, value] : values) text += ScoredValue(property, value);
  return text + u"</psf:Option></psf:Feature>";
}

// A feature whose "Ref" scored property refers to the parameter of its name.
std::u16string RefFeature(std::u16string_view name) {
  // The option has no name, and the parameter reference reuses the feature name. Each Ref line
  // therefore pairs with the Parameter line of the same name, and removing either one leaves the
  // reference unresolved.
  return u"<psf:Feature name=\"qxdm:" + std::u16string(name) +
         u"\"><psf:Option><psf:ScoredProperty name=\"qxdm:Ref\"><psf:ParameterRef name=\"qxdm:" +
         std::u16string(name) + u"\"/></psf:ScoredProperty></psf:Option></psf:Feature>";
}

std::u16string Parameter(std::u16string_view name, std::u16string_view value) {
  // The value text is inserted raw: "Draft &amp; Copy" parses to the "Draft & Copy" that Complete
  // expects.
  return u"<psf:ParameterInit name=\"qxdm:" + std::u16string(name) + u"\"><psf:Value>" + std::u16string(value) +
         u"</psf:Value></psf:ParameterInit>";
}

// One line of the ticket; nested lines sit inside the watermark feature.
struct Line {
  // Matched by WatermarkTicket to apply an override; keys are unique within BaseLines.
  const char* key;
  bool nested;
  std::u16string text;
};

std::vector<Line> BaseLines() {
  // The "enabled" line is the watermark feature's own option, and the other nested lines are its
  // sub-features; the rest sit beside it at top level. Read completely this gives Complete:
  // components 255, 0, 128 become "#FF0080", Italic becomes style 1, and the OFF options for frame
  // and transparency give 0.
  return {
      {"enabled", true, u"<psf:Option name=\"qxdm:ON\"/>"},
      {"firstPageOnly", true, OptionFeature(u"PageQXdmWatermarkFirstPageOnly", u"OFF")},
      {"repeat", true, OptionFeature(u"PageQXdmWatermarkRepeat", u"OFF")},
      {"color", true,
       ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Custom",
                     {{u"PageQXdmWatermarkTextFontColorRCustom", u"255"},
                      {u"PageQXdmWatermarkTextFontColorGCustom", u"0"},
                      {u"PageQXdmWatermarkTextFontColorBCustom", u"128"}})},
      {"density", true,
       ValuesFeature(u"PageQXdmWatermarkTextFontDensity", u"Dark",
                     {{u"PageQXdmWatermarkTextFontDensityPercent", u"40"}})},
      {"transparent", true, OptionFeature(u"PageQXdmWatermarkTransparent", u"OFF")},
      {"frame", true,
       u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:OFF\"/>" +
           OptionFeature(u"PageQXdmWatermarkTextFontBoxType", u"Circle") + u"</psf:Feature>"},
      {"fontStyle", true, OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"Italic")},
      {"positionXRef", false, RefFeature(u"PageQXdmWatermarkPositionX")},
      {"positionYRef", false, RefFeature(u"PageQXdmWatermarkPositionY")},
      {"angleRef", false, RefFeature(u"PageQXdmWatermarkAngle")},
      {"textRef", false, RefFeature(u"PageQXdmWatermarkText")},
      {"fontSizeRef", false, RefFeature(u"PageQXdmWatermarkTextFontSizePoint")},
      {"transparentPercentRef", false, RefFeature(u"PageQXdmWatermarkTransparentPercent")},
      {"fontName", false,
       ValuesFeature(u"PageQXdmWatermarkTextFontName", u"Face",
                     {{u"PageQXdmWatermarkTextFontNameText", u"DejaVu Serif"}})},
      {"positionX", false, Parameter(u"PageQXdmWatermarkPositionX", u"10")},
      {"positionY", false, Parameter(u"PageQXdmWatermarkPositionY", u"-30")},
      {"angle", false, Parameter(u"PageQXdmWatermarkAngle", u"45")},
      {"text", false, Parameter(u"PageQXdmWatermarkText", u"Draft &amp; Copy")},
      {"fontSize", false, Parameter(u"PageQXdmWatermarkTextFontSizePoint", u"36")},
      {"transparentPercent", false, Parameter(u"PageQXdmWatermarkTransparentPercent", u"25")},
  };
}

using Overrides = std::vector<std::pair<const char*, std::u16string>>;

// The base ticket with some lines replaced; an empty replacement removes the
// line, and the key "watermark" removes the watermark feature with every
// nested line.
std::u16string WatermarkTicket(const Overrides& overrides) {
  // Each override replaces the line with its key. An unknown key is reported through EXPECT_TRUE,
  // but the ticket is still built.
  std::vector<Line> lines = BaseLines();
  bool withWatermark = true;
  for (const auto& [key, text] : overrides) {
    // "watermark" is not a line key, and its replacement text is ignored.
    if (std::string(key) == "watermark") {
      withWatermark = false;
      continue;
    }
    bool found = false;
    for (Line& line : lines) {
      if (std::string(line.key) == key) line.text = text, found = true;
    }
    EXPECT_TRUE(found) << "no line " << key;
  }
  std::u16string nested;
  std::u16string top;
  // Lines keep their BaseLines order within each group.
  for (const Line& line : lines) (line.nested ? nested : top) += line.text;
  std::u16string body;
  // Without the wrapper the nested lines are dropped too, so the "enabled" option goes with it.
  if (withWatermark) body = u"<psf:Feature name=\"qxdm:PageQXdmWatermark\">" + nested + u"</psf:Feature>";
  // The watermark feature comes first, followed by the top-level features and parameters.
  return TicketText(body + top);
}

// The record as plain values, for comparison and readable failures.
struct Record {
  // Fields follow the order of the brace lists in Start, Complete and RecordOf, so reordering them
  // breaks all three.
  LONG enabled, positionX, positionY, transparency, angle, fontSize;
  std::optional<std::u16string> text, fontName;
  LONG fontStyle, colorMode;
  std::optional<std::u16string> color;
  LONG density, frame, firstPageOnly, repeat;

  // The defaulted comparison tells a null string from an empty one, through std::optional.
  bool operator==(const Record&) const = default;
};

std::optional<std::u16string> Optional(const CSysString& text) {
  // A null BSTR maps to nullopt, so a string the reader cleared differs from an empty one.
  if (!text.Get()) return std::nullopt;
  return std::u16string(text.Get());
}

Record RecordOf(const WatermarkSettings& s) {
  return {s.enabled,   s.positionX, s.positionY,        s.transparency, s.angle,
          s.fontSize,  Optional(s.text), Optional(s.fontName), s.fontStyle, s.colorMode,
          Optional(s.color), s.density, s.frame, s.firstPageOnly, s.repeat};
}

std::ostream& operator<<(std::ostream& out, const std::optional<std::u16string>& text) {
  if (!text) return out << "null";
  out << '"';
  // Used only for failure messages: characters above ASCII print as '?'.
  for (char16_t c : *text) out << (c < 0x80 ? static_cast<char>(c) : '?');
  return out << '"';
}

std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{enabled " << r.enabled << ", position " << r.positionX << "," << r.positionY
             << ", transparency " << r.transparency << ", angle " << r.angle << ", size " << r.fontSize
             << ", text " << r.text << ", font " << r.fontName << ", style " << r.fontStyle << ", colorMode "
             << r.colorMode << ", color " << r.color << ", density " << r.density << ", frame " << r.frame
             << ", firstPageOnly " << r.firstPageOnly << ", repeat " << r.repeat << "}";
}

// What the reader starts with: the caller's initial values, except that the
// frame and the transparency start at values the reader must overwrite.
constexpr LONG kStartTransparency = 99;
// No case expects 99 or 7 as values it read, so finding them in a record shows the reader stopped
// before the transparency or frame step.
constexpr LONG kStartFrame = 7;

Record Start() {
  // These are the values InitWatermarkSettings sets, which InitialValuesAndDeepCopy checks, except
  // for the two replaced start values.
  return {1, 0, 0, kStartTransparency, 0, 12, u"Undefined", u"Arial", 0, 0, u"#FFFFFF", 100, kStartFrame, 0, 0};
}

// The base ticket read completely.
Record Complete() {
  // Density stays at its start value 100, because the cases read the density only when the colour
  // cannot be formed. A colorMode of 0 goes with a colour that was formed.
  return {1, 10, -30, 0, 45, 36, u"Draft & Copy", u"DejaVu Serif", 1, 0, u"#FF0080", 100, 0, 0, 0};
}

struct Case {
  const char* name;
  Overrides overrides;
  HRESULT expected;
  // A function, so each row builds its expectation from Start, Complete or AfterLayout when it
  // runs.
  std::function<Record()> record;
};

// The base up to and including the layout step, with the rest at its start.
Record AfterLayout() {
  // Position, angle, text and font size are read before the first-page step. Cases that fail at
  // first page, repeat or colour expect this record.
  Record r = Start();
  const Record c = Complete();
  r.positionX = c.positionX, r.positionY = c.positionY, r.angle = c.angle, r.text = c.text,
  r.fontSize = c.fontSize;
  return r;
}

// Paired with the plain-component Custom colour, so the fallback density comes from a Light
// option.
const std::u16string kDensityLight40 = ValuesFeature(u"PageQXdmWatermarkTextFontDensity", u"Light",
                                                     {{u"PageQXdmWatermarkTextFontDensityPercent", u"40"}});

std::vector<Case> Cases() {
  // The expected records fix the reading order: watermark option, layout values, first page only,
  // repeat, colour or density, transparency, frame, style, font name. After a failing step, every
  // later field keeps its start value in these records.
  return {
      {"complete ticket", {}, S_OK, Complete},
      {"watermark option OFF reads nothing else",
       {{"enabled", u"<psf:Option name=\"qxdm:OFF\"/>"}}, S_OK,
       [] {
         // OFF stops the reader after the option, so every other field keeps its start value.
         Record r = Start();
         r.enabled = 0;
         return r;
       }},
      {"watermark feature missing", {{"watermark", u""}}, kNotFound, Start},
      {"watermark option given as an OptionName value",
       {{"enabled", u"<psf:ScoredProperty name=\"qxdm:OptionName\"><psf:Value>qxdm:ON</psf:Value>"
                    u"</psf:ScoredProperty>"}},
       S_OK, Complete},
      {"position missing", {{"positionX", u""}}, kNotFound, Start},
      {"empty text", {{"text", Parameter(u"PageQXdmWatermarkText", u"")}}, kNotFound,
       [] {
         // An empty text is cleared to null and stops the reader before the font size, which keeps
         // 12.
         Record r = AfterLayout();
         r.text = std::nullopt;
         r.fontSize = 12;
         return r;
       }},
      {"text written directly in its scored property",
       {{"textRef", ValuesFeature(u"PageQXdmWatermarkText", u"T", {{u"Ref", u"Direct"}})}}, S_OK,
       [] {
         // The Ref property can hold the text itself instead of a parameter reference.
         Record r = Complete();
         r.text = u"Direct";
         return r;
       }},
      {"font size missing", {{"fontSizeRef", u""}}, kNotFound,
       [] {
         // The text has already been read; only the size keeps its start value of 12.
         Record r = AfterLayout();
         r.fontSize = 12;
         return r;
       }},
      {"first page only and repeat ON",
       {{"firstPageOnly", OptionFeature(u"PageQXdmWatermarkFirstPageOnly", u"ON")},
        {"repeat", OptionFeature(u"PageQXdmWatermarkRepeat", u"ON")}},
       S_OK,
       [] {
         // ON reads as 1 for both flags.
         Record r = Complete();
         r.firstPageOnly = 1, r.repeat = 1;
         return r;
       }},
      {"first page only missing: repeat is not read",
       {{"firstPageOnly", u""}, {"repeat", OptionFeature(u"PageQXdmWatermarkRepeat", u"ON")}}, kNotFound,
       AfterLayout},
      {"first page only as an OptionName value does not count for a sub-feature",
       {{"firstPageOnly", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkFirstPageOnly\"><psf:ScoredProperty "
                          u"name=\"qxdm:OptionName\"><psf:Value>qxdm:ON</psf:Value></psf:ScoredProperty>"
                          u"</psf:Feature>"}},
       kNotFound, AfterLayout},
      {"repeat missing", {{"repeat", u""}, {"firstPageOnly", OptionFeature(u"PageQXdmWatermarkFirstPageOnly", u"ON")}},
       kNotFound,
       [] {
         // First page only was read as 1 before the missing repeat stopped the reader.
         Record r = AfterLayout();
         r.firstPageOnly = 1;
         return r;
       }},
      {"named colour option uses the plain components",
       {{"color", ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Red",
                                {{u"PageQXdmWatermarkTextFontColorR", u"200"},
                                 {u"PageQXdmWatermarkTextFontColorG", u"16"},
                                 {u"PageQXdmWatermarkTextFontColorB", u"32"}})}},
       S_OK,
       [] {
         // The Red option takes the unsuffixed components: 200, 16 and 32 are C8, 10 and 20 in
         // hex, giving "#C81020".
         Record r = Complete();
         r.color = u"#C81020";
         return r;
       }},
      {"colour without blue falls back to the density",
       {{"color", ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Custom",
                                {{u"PageQXdmWatermarkTextFontColorRCustom", u"255"},
                                 {u"PageQXdmWatermarkTextFontColorGCustom", u"0"}})}},
       S_OK,
       [] {
         // With blue missing, the colour keeps "#FFFFFF" and colorMode becomes 1. The density
         // comes from the base Dark option's percent of 40, and the read still succeeds.
         Record r = Complete();
         r.color = u"#FFFFFF", r.density = 40, r.colorMode = 1;
         return r;
       }},
      {"custom colour option with only the plain components falls back",
       {{"color", ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Custom",
                                {{u"PageQXdmWatermarkTextFontColorR", u"1"},
                                 {u"PageQXdmWatermarkTextFontColorG", u"2"},
                                 {u"PageQXdmWatermarkTextFontColorB", u"3"}})},
        {"density", kDensityLight40}},
       S_OK,
       [] {
         // The Custom option uses only the Custom-suffixed components, so plain ones lead to the
         // same fallback, here to the Light option's 40.
         Record r = Complete();
         r.color = u"#FFFFFF", r.density = 40, r.colorMode = 1;
         return r;
       }},
      {"no colour feature, custom density",
       {{"color", u""},
        {"density", ValuesFeature(u"PageQXdmWatermarkTextFontDensity", u"Custom",
                                  {{u"PageQXdmWatermarkTextFontDensityPercent", u"40"},
                                   {u"PageQXdmWatermarkTextFontDensityPercentCustom", u"65"}})}},
       S_OK,
       [] {
         // For the Custom density option, the Custom percent of 65 wins over the plain 40.
         Record r = Complete();
         r.color = u"#FFFFFF", r.density = 65, r.colorMode = 1;
         return r;
       }},
      {"neither colour nor density", {{"color", u""}, {"density", u""}}, kNotFound, AfterLayout},
      {"density option without its percent", {{"color", u""}, {"density", OptionFeature(u"PageQXdmWatermarkTextFontDensity", u"Dark")}},
       kNotFound, AfterLayout},
      {"colour component above 255 is refused, not replaced by the density",
       {{"color", ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Custom",
                                {{u"PageQXdmWatermarkTextFontColorRCustom", u"256"},
                                 {u"PageQXdmWatermarkTextFontColorGCustom", u"0"},
                                 {u"PageQXdmWatermarkTextFontColorBCustom", u"0"}})}},
       E_FAIL, AfterLayout},
      {"negative colour component is refused",
       {{"color", ValuesFeature(u"PageQXdmWatermarkTextFontColor", u"Custom",
                                {{u"PageQXdmWatermarkTextFontColorRCustom", u"0"},
                                 {u"PageQXdmWatermarkTextFontColorGCustom", u"-1"},
                                 {u"PageQXdmWatermarkTextFontColorBCustom", u"0"}})}},
       E_FAIL, AfterLayout},
      {"transparency ON reads its percent",
       {{"transparent", OptionFeature(u"PageQXdmWatermarkTransparent", u"ON")}}, S_OK,
       [] {
         // ON takes the percent from its parameter, giving 25.
         Record r = Complete();
         r.transparency = 25;
         return r;
       }},
      {"transparency ON without its percent",
       {{"transparent", OptionFeature(u"PageQXdmWatermarkTransparent", u"ON")}, {"transparentPercent", u""}},
       kNotFound,
       [] {
         // The missing percent stops the reader at the transparency step: transparency stays 99,
         // and frame, style and font name keep their start values.
         Record r = Complete();
         r.transparency = kStartTransparency, r.frame = kStartFrame, r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"transparency feature missing", {{"transparent", u""}}, kNotFound,
       [] {
         // Same record as a missing percent: the transparency step fails before frame, style and
         // font name are read.
         Record r = Complete();
         r.transparency = kStartTransparency, r.frame = kStartFrame, r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"circle frame",
       {{"frame", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:ON\"/>" +
                      OptionFeature(u"PageQXdmWatermarkTextFontBoxType", u"Circle") + u"</psf:Feature>"}},
       S_OK,
       [] {
         // Box ON with type Circle gives frame 1.
         Record r = Complete();
         r.frame = 1;
         return r;
       }},
      {"square frame",
       {{"frame", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:ON\"/>" +
                      OptionFeature(u"PageQXdmWatermarkTextFontBoxType", u"Square") + u"</psf:Feature>"}},
       S_OK,
       [] {
         // Square gives frame 2.
         Record r = Complete();
         r.frame = 2;
         return r;
       }},
      {"unknown frame type",
       {{"frame", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:ON\"/>" +
                      OptionFeature(u"PageQXdmWatermarkTextFontBoxType", u"Triangle") + u"</psf:Feature>"}},
       E_FAIL,
       [] {
         // The frame is already 1 from the ON option when the unknown type fails, and style and
         // font name stay unread.
         Record r = Complete();
         r.frame = 1, r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"frame ON without a type",
       {{"frame", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:ON\"/>"
                  u"</psf:Feature>"}},
       kNotFound,
       [] {
         // A missing type gives not found rather than E_FAIL, with the frame already set to 1.
         Record r = Complete();
         r.frame = 1, r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"frame type outside its frame feature is not found",
       {{"frame", u"<psf:Feature name=\"qxdm:PageQXdmWatermarkTextFontBox\"><psf:Option name=\"qxdm:ON\"/>"
                  u"</psf:Feature>" + OptionFeature(u"PageQXdmWatermarkTextFontBoxType", u"Circle")}},
       kNotFound,
       [] {
         // The type must be a sub-feature of the box feature; as a sibling at top level it is not
         // found.
         Record r = Complete();
         r.frame = 1, r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"bold", {{"fontStyle", OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"Bold")}}, S_OK,
       [] {
         // Bold gives 2.
         Record r = Complete();
         r.fontStyle = 2;
         return r;
       }},
      {"bold italic", {{"fontStyle", OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"BoldItalic")}}, S_OK,
       [] {
         // BoldItalic gives 3.
         Record r = Complete();
         r.fontStyle = 3;
         return r;
       }},
      {"unknown style leaves the style alone",
       {{"fontStyle", OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"Heavy")}}, S_OK,
       [] {
         // The unrecognised option still succeeds, and the style keeps its start value 0 rather
         // than Italic's 1.
         Record r = Complete();
         r.fontStyle = 0;
         return r;
       }},
      {"style names compare case-sensitively",
       {{"fontStyle", OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"bold")}}, S_OK,
       [] {
         // Lower-case "bold" is not recognised, so the style stays 0.
         Record r = Complete();
         r.fontStyle = 0;
         return r;
       }},
      {"style missing", {{"fontStyle", u""}}, kNotFound,
       [] {
         // The font name is read after the style, so it keeps "Arial".
         Record r = Complete();
         r.fontStyle = 0, r.fontName = u"Arial";
         return r;
       }},
      {"font name missing leaves it null", {{"fontName", u""}}, kNotFound,
       [] {
         // The name is cleared to null rather than left at "Arial".
         Record r = Complete();
         r.fontName = std::nullopt;
         return r;
       }},
  };
}

class WatermarkSettingsTest : public TicketTest, public ::testing::WithParamInterface<bool> {
 protected:
  WatermarkSettings StartSettings() {
    // Starts from InitWatermarkSettings, then plants the two start values that Start expects.
    WatermarkSettings settings;
    EXPECT_EQ(InitWatermarkSettings(&settings), S_OK);
    settings.transparency = kStartTransparency;
    settings.frame = kStartFrame;
    return settings;
  }
};

TEST_P(WatermarkSettingsTest, ReadsEachCase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::u16string xml = WatermarkTicket(c.overrides);
    // The second instance rewrites the whole ticket with numbered prefixes before parsing.
    if (GetParam()) xml = WithNumberedPrefixes(xml);
    CComPtr<IXMLDOMDocument2> dom = Parse(xml);
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    WatermarkSettings settings = StartSettings();
    EXPECT_EQ(ReadWatermarkSettings(ticket, &settings), c.expected);
    // The whole record is compared even when the result is a failure, which shows how far the
    // reader got.
    EXPECT_EQ(RecordOf(settings), c.record());
  }
}

INSTANTIATE_TEST_SUITE_P(Prefixes, WatermarkSettingsTest, ::testing::Values(false, true),
                         PrefixVariantName);

class WatermarkSettingsCheckTest : public TicketTest {};

// Whatever the caller started with, the record handed on is in range.
TEST_F(WatermarkSettingsCheckTest, FinalCheckRefusesOutOfRangeStartingValues) {
  struct Check {
    const char* name;
    Overrides overrides;
    // Changes the freshly initialised record before reading, to plant an out-of-range value.
    std::function<void(WatermarkSettings&)> start;
    HRESULT expected;
  };
  // Out-of-range values are refused at the end when no step overwrote them. Style 4 survives an
  // unknown style, and colour mode 2 or style -1 survive the OFF option, giving E_FAIL. The base
  // ticket's Italic and colour replace them and give S_OK.
  const Check checks[] = {
      {"style outside 0..3 and an unknown style", {{"fontStyle", OptionFeature(u"PageQXdmWatermarkTextFontStyle", u"Heavy")}},
       [](WatermarkSettings& s) { s.fontStyle = 4; }, E_FAIL},
      {"style outside 0..3 replaced by a known style", {}, [](WatermarkSettings& s) { s.fontStyle = 4; }, S_OK},
      {"colour mode outside 0..1 with the watermark off", {{"enabled", u"<psf:Option name=\"qxdm:OFF\"/>"}},
       [](WatermarkSettings& s) { s.colorMode = 2; }, E_FAIL},
      {"colour mode outside 0..1 replaced by the colour", {}, [](WatermarkSettings& s) { s.colorMode = -1; }, S_OK},
      {"negative style with the watermark off", {{"enabled", u"<psf:Option name=\"qxdm:OFF\"/>"}},
       [](WatermarkSettings& s) { s.fontStyle = -1; }, E_FAIL},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.name);
    CComPtr<IXMLDOMDocument2> dom = Parse(WatermarkTicket(check.overrides));
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    WatermarkSettings settings;
    ASSERT_EQ(InitWatermarkSettings(&settings), S_OK);
    check.start(settings);
    EXPECT_EQ(ReadWatermarkSettings(ticket, &settings), check.expected);
  }
}

TEST_F(WatermarkSettingsCheckTest, NullRecordIsRefused) {
  CComPtr<IXMLDOMDocument2> dom = Parse(WatermarkTicket({}));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // A null record is refused with E_POINTER even for a complete ticket.
  EXPECT_EQ(ReadWatermarkSettings(ticket, nullptr), E_POINTER);
}

TEST(WatermarkSettingsRecord, InitialValuesAndDeepCopy) {
  WatermarkSettings settings;
  ASSERT_EQ(InitWatermarkSettings(&settings), S_OK);
  Record initial = Start();
  // InitWatermarkSettings sets transparency and frame to 0; every other field matches Start.
  initial.transparency = 0, initial.frame = 0;
  EXPECT_EQ(RecordOf(settings), initial);

  // Every number differs from its starting value, so a field the copy
  // misses shows.
  WatermarkSettings copy;
  // The twelve fields take 2 to 13 in list order, for example fontSize 7 against its initial 12,
  // and density 10 against 100.
  LONG value = 2;
  for (LONG* field : {&settings.enabled, &settings.positionX, &settings.positionY, &settings.transparency,
                      &settings.angle, &settings.fontSize, &settings.fontStyle, &settings.colorMode,
                      &settings.density, &settings.frame, &settings.firstPageOnly, &settings.repeat}) {
    *field = value++;
  }
  ASSERT_EQ(CopyWatermarkSettings(settings, &copy), S_OK);
  EXPECT_EQ(RecordOf(copy), RecordOf(settings));
  // The copied text is a separate string with equal content.
  EXPECT_NE(copy.text.Get(), settings.text.Get()) << "strings are duplicated, not shared";
  // Copying a record onto itself must leave its content unchanged.
  ASSERT_EQ(CopyWatermarkSettings(copy, &copy), S_OK);
  EXPECT_EQ(RecordOf(copy), RecordOf(settings));
  EXPECT_EQ(CopyWatermarkSettings(settings, nullptr), E_POINTER);
  EXPECT_EQ(InitWatermarkSettings(nullptr), E_POINTER);
}

}  // namespace

namespace {

// Only "REMOVE" asks for the earlier marks to go; the watermark settings
// themselves read it as no watermark.
TEST_F(WatermarkSettingsCheckTest, ReadsTheRemovalOptionAsNoWatermark) {
  const struct {
    const char* name;
    std::u16string enabled;
    HRESULT expected;
    bool remove;
  } cases[] = {
      {"REMOVE", u"<psf:Option name=\"qxdm:REMOVE\"/>", S_OK, true},
      {"ON", u"<psf:Option name=\"qxdm:ON\"/>", S_OK, false},
      {"OFF", u"<psf:Option name=\"qxdm:OFF\"/>", S_OK, false},
      {"another case", u"<psf:Option name=\"qxdm:Remove\"/>", S_OK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<IXMLDOMDocument2> dom = Parse(WatermarkTicket({{"enabled", c.enabled}}));
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    // The flag starts at the opposite of the expected answer, so a reader that leaves it alone
    // fails the check.
    bool remove = !c.remove;
    EXPECT_EQ(ReadWatermarkRemoval(ticket, &remove), c.expected);
    EXPECT_EQ(remove, c.remove);
    WatermarkSettings settings;
    ASSERT_EQ(InitWatermarkSettings(&settings), S_OK);
    ASSERT_EQ(ReadWatermarkSettings(ticket, &settings), S_OK);
    // Only "ON" enables the watermark. REMOVE and the differently cased "Remove" both read as 0,
    // with success.
    EXPECT_EQ(settings.enabled, c.name == std::string("ON") ? 1 : 0);
  }
  // A ticket without the watermark feature.
  CComPtr<IXMLDOMDocument2> plain = Parse(TicketText(u""));
  ASSERT_TRUE(plain);
  CPrintTicketDocument ticket(plain);
  bool remove = true;
  EXPECT_EQ(ReadWatermarkRemoval(ticket, &remove), kNotFound);
  // The failed read keeps the caller's true.
  EXPECT_TRUE(remove) << "a failed reading changed the flag";
  EXPECT_EQ(ReadWatermarkRemoval(ticket, nullptr), E_POINTER);
}

}  // namespace
