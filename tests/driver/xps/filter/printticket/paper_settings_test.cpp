// ReadPaperSettings and its two block readers over small tickets: the two
// reading orders, the optional device ticket names and the "UsePaperSize" /
// "PaperSizeTwice" rules. Every case compares both blocks and both flags.

#include "driver/xps/filter/printticket/paper_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

// What the readers return when a feature, option or size is absent; every failing case in this
// file expects exactly this code.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Size suffixes in the order of Block::sizes and of the first eight PaperRecord numbers;
// BlockFeature appends each to the feature name, so index 0 of the paper block yields a property
// named qxdm:PageQXdmPaperSizeWidth.
const char16_t* const kSizeNames[8] = {u"Width",  u"Height", u"WidthDot", u"HeightDot", u"PrintableWidthDot",
                                       u"PrintableHeightDot", u"MarginDotX", u"MarginDotY"};

// One feature as written into a ticket; each optional part lets a case drop exactly one piece and
// see how far the reader gets.
struct Block {
  std::u16string option;                      // empty: the values sit in the feature, no option
  std::optional<std::u16string> deviceName;   // nullopt: no such scored property
  std::array<std::optional<LONG>, 8> sizes;   // nullopt: that size is missing
};

// One block's feature: "PageQXdmPaperSize" or "PageQXdmOutputPaperSize".
std::u16string BlockFeature(std::u16string_view feature, const Block& block) {
  std::u16string text = u"<psf:Feature name=\"qxdm:" + std::u16string(feature) + u"\">";
  // A non-empty option wraps the device name and the sizes, so they land inside the option
  // element; with an empty option they sit directly in the feature.
  if (!block.option.empty()) text += u"<psf:Option name=\"qxdm:" + block.option + u"\">";
  if (block.deviceName) {
    // The name goes out as a QName value with its prefix, e.g. "psk:ISOA4"; the expected records
    // hold it stripped and classified by namespace.
    text += u"<psf:ScoredProperty name=\"qxdm:QXDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">" +
            *block.deviceName + u"</psf:Value></psf:ScoredProperty>";
  }
  for (int i = 0; i < 8; ++i) {
    if (!block.sizes[i]) continue;
    // std::to_string gives ASCII digits, so widening each char to char16_t one by one yields the
    // same digits, e.g. 4960 becomes u"4960".
    const std::string number = std::to_string(*block.sizes[i]);
    text += u"<psf:ScoredProperty name=\"qxdm:" + std::u16string(feature) + kSizeNames[i] +
            u"\"><psf:Value xsi:type=\"xsd:integer\">" + std::u16string(number.begin(), number.end()) +
            u"</psf:Value></psf:ScoredProperty>";
  }
  if (!block.option.empty()) text += u"</psf:Option>";
  return text + u"</psf:Feature>";
}

// The values differ from the readers' starting values wherever the reading
// order is to be seen.
Block Paper() { return {u"A4", u"psk:ISOA4", {20990, 29690, 4960, 7016, 4720, 6815, 100, 101}}; }
// Its device name is in the devmode namespace and its numbers differ from Paper's, so a paper
// block copied into the output slot is told apart from one read from the output feature.
Block Output() { return {u"Letter", u"qxdm:LetterWide", {21590, 27940, 5100, 6600, 4900, 6400, 100, 120}}; }
// Drops all eight sizes but keeps option and name, for the cases where the output option alone
// decides whether sizes are needed.
Block WithoutSizes(Block block) {
  block.sizes = {};
  return block;
}

// A block of the record, as plain values.
struct PaperRecord {
  // Null when the block's string is null, so an absent name and a read one are told apart.
  std::optional<std::u16string> optionName;
  LONG ticketNameKind;
  std::optional<std::u16string> deviceTicketName;
  std::array<LONG, 10> numbers;  // width .. marginDotY, marginDotRight, marginDotBottom

  // Defaulted equality lets EXPECT_EQ compare whole records; the operator<< overloads below print
  // both sides when they differ.
  bool operator==(const PaperRecord&) const = default;
};

struct SettingsRecord {
  PaperRecord paper;
  PaperRecord outputPaper;
  LONG usePaperSize;
  LONG paperSizeTwice;

  bool operator==(const SettingsRecord&) const = default;
};

// A null system string becomes nullopt; any other is copied up to its terminator.
std::optional<std::u16string> Optional(const CSysString& text) {
  if (!text.Get()) return std::nullopt;
  return std::u16string(text.Get());
}

// Flattens a PaperSize into plain values so a whole block compares in one EXPECT_EQ.
PaperRecord RecordOf(const PaperSize& p) {
  return {Optional(p.optionName),
          p.ticketNameKind,
          Optional(p.deviceTicketName),
          {p.width, p.height, p.widthDot, p.heightDot, p.printableWidthDot, p.printableHeightDot, p.marginDotX,
           p.marginDotY, p.marginDotRight, p.marginDotBottom}};
}

SettingsRecord RecordOf(const PaperSettings& s) {
  return {RecordOf(s.paper), RecordOf(s.outputPaper), s.usePaperSize, s.paperSizeTwice};
}

// Printers for gtest failure messages; each char16_t is narrowed to one char, which keeps the
// ASCII names used here readable.
std::ostream& operator<<(std::ostream& out, const std::optional<std::u16string>& text) {
  if (!text) return out << "null";
  return out << '"' << std::string(text->begin(), text->end()) << '"';
}

std::ostream& operator<<(std::ostream& out, const PaperRecord& r) {
  out << "{option " << r.optionName << ", kind " << r.ticketNameKind << ", name " << r.deviceTicketName << ",";
  for (LONG n : r.numbers) out << ' ' << n;
  return out << "}";
}

std::ostream& operator<<(std::ostream& out, const SettingsRecord& r) {
  return out << "{paper " << r.paper << ", output " << r.outputPaper << ", use " << r.usePaperSize << ", twice "
             << r.paperSizeTwice << "}";
}

// Flags start at a value no reader writes, to show which cases touch them.
constexpr LONG kStartFlag = 9;

// What a default-constructed PaperSize holds: the block test below expects exactly this from a
// reader that stops before writing. Its last two numbers agree with widthDot − printableWidthDot −
// marginDotX = 4960 − 4760 − 100 = 100 and heightDot − printableHeightDot − marginDotY = 7015 −
// 6815 − 100 = 100.
const PaperRecord kStartBlock = {std::nullopt, 1, std::nullopt,
                                 {21000, 29700, 4960, 7015, 4760, 6815, 100, 100, 100, 100}};
// Paper() as read: "psk:ISOA4" becomes "ISOA4" of kind NsKeywords, and the last two numbers follow
// the same margin arithmetic, 4960 − 4720 − 100 = 140 and 7016 − 6815 − 101 = 100.
const PaperRecord kPaperRead = {u"A4", NsKeywords, u"ISOA4",
                                {20990, 29690, 4960, 7016, 4720, 6815, 100, 101, 140, 100}};
// Output() as read: "qxdm:LetterWide" becomes "LetterWide" of kind NsDevmode, with 5100 − 4900 −
// 100 = 100 and 6600 − 6400 − 120 = 80.
const PaperRecord kOutputRead = {u"Letter", NsDevmode, u"LetterWide",
                                 {21590, 27940, 5100, 6600, 4900, 6400, 100, 120, 100, 80}};

// One run of ReadPaperSettings: the features to write, the HRESULT to expect and the whole
// settings it must leave, partial reads on failure included.
struct Case {
  const char* name;
  std::optional<Block> paper;   // nullopt: no paper feature
  std::optional<Block> output;  // nullopt: no output feature
  HRESULT expected;
  SettingsRecord record;
};

// Copies a record and applies one edit, so each case states only how it differs from a shared
// record; the lambdas chain their assignments with the comma operator.
PaperRecord With(PaperRecord record, const std::function<void(PaperRecord&)>& change) {
  change(record);
  return record;
}

// In "paper size missing a value" only width, height and heightDot move from kStartBlock
// (widthDot's 4960 equals the start value) and no name is set, so the paper block reads its sizes
// before its option and name; without an option, its sizes and name are still read before the
// missing option fails it.
std::vector<Case> Cases() {
  // For UsePaperSize and PaperSizeTwice the expected output slot is the paper block itself, option
  // name "A4" included; the output feature's own option, name and sizes never show in the record.
  const PaperRecord paperAsOutput = kPaperRead;
  // Failing paper cases leave the output at kStartBlock and both flags at kStartFlag, so a paper
  // failure ends the read; once the paper block succeeds the flags are 0, even with no output
  // feature, so they are cleared before the output block is read.
  return {
      {"both blocks", Paper(), Output(), S_OK, {kPaperRead, kOutputRead, 0, 0}},
      {"paper without a device ticket name",
       [] { Block b = Paper(); b.deviceName.reset(); return b; }(), Output(), S_OK,
       {With(kPaperRead, [](PaperRecord& r) { r.deviceTicketName.reset(), r.ticketNameKind = 1; }), kOutputRead, 0, 0}},
      {"paper with an empty device ticket name",
       [] { Block b = Paper(); b.deviceName = u""; return b; }(), Output(), S_OK,
       {With(kPaperRead, [](PaperRecord& r) { r.deviceTicketName.reset(), r.ticketNameKind = 1; }), kOutputRead, 0, 0}},
      {"paper device ticket name in the devmode namespace",
       [] { Block b = Paper(); b.deviceName = u"qxdm:A4Plus"; return b; }(), Output(), S_OK,
       {With(kPaperRead, [](PaperRecord& r) { r.deviceTicketName = u"A4Plus", r.ticketNameKind = NsDevmode; }),
        kOutputRead, 0, 0}},
      {"paper device ticket name that is only a prefix",
       [] { Block b = Paper(); b.deviceName = u"qxdm:"; return b; }(), Output(), S_OK,
       {With(kPaperRead, [](PaperRecord& r) { r.deviceTicketName.reset(), r.ticketNameKind = NsDevmode; }),
        kOutputRead, 0, 0}},
      {"paper size missing a value",
       [] { Block b = Paper(); b.sizes[4].reset(); return b; }(), Output(), kNotFound,
       {With(kStartBlock, [](PaperRecord& r) { r.numbers[0] = 20990, r.numbers[1] = 29690, r.numbers[3] = 7016; }),
        kStartBlock,
        kStartFlag, kStartFlag}},
      {"paper size without an option name",
       [] { Block b = Paper(); b.option.clear(); return b; }(), Output(), kNotFound,
       {With(kPaperRead, [](PaperRecord& r) { r.optionName.reset(); }), kStartBlock, kStartFlag, kStartFlag}},
      {"no paper feature", std::nullopt, Output(), kNotFound, {kStartBlock, kStartBlock, kStartFlag, kStartFlag}},
      {"no output feature", Paper(), std::nullopt, kNotFound, {kPaperRead, kStartBlock, 0, 0}},
      {"output device ticket name missing",
       Paper(), [] { Block b = Output(); b.deviceName.reset(); return b; }(), S_OK,
       {kPaperRead, With(kOutputRead, [](PaperRecord& r) { r.deviceTicketName.reset(), r.ticketNameKind = 1; }), 0, 0}},
      {"output device ticket name empty",
       Paper(), [] { Block b = Output(); b.deviceName = u""; return b; }(), S_OK,
       {kPaperRead, With(kOutputRead, [](PaperRecord& r) { r.deviceTicketName.reset(), r.ticketNameKind = 1; }), 0, 0}},
      {"output missing a value under another option",
       Paper(), [] { Block b = Output(); b.sizes[6].reset(); return b; }(), kNotFound,
       {kPaperRead, With(kOutputRead, [](PaperRecord& r) {
          // The output block reads its option and name, then its sizes in order until MarginDotX
          // is missing: width through printableHeightDot hold the output values, while the last
          // four numbers keep kStartBlock's 100 instead of 100, 120, 100 and 80.
          r.numbers[6] = 100, r.numbers[7] = 100, r.numbers[8] = 100, r.numbers[9] = 100;
        }), 0, 0}},
      {"UsePaperSize with output values", Paper(), [] { Block b = Output(); b.option = u"UsePaperSize"; return b; }(),
       S_OK, {kPaperRead, paperAsOutput, 1, 0}},
      {"UsePaperSize without output values",
       Paper(), [] { Block b = WithoutSizes(Output()); b.option = u"UsePaperSize"; return b; }(), kNotFound,
       {kPaperRead, paperAsOutput, 1, 0}},
      {"PaperSizeTwice without output values",
       Paper(), [] { Block b = WithoutSizes(Output()); b.option = u"PaperSizeTwice"; b.deviceName.reset(); return b; }(),
       S_OK, {kPaperRead, paperAsOutput, 0, 1}},
      {"PaperSizeTwice with output values",
       Paper(), [] { Block b = Output(); b.option = u"PaperSizeTwice"; return b; }(), S_OK,
       {kPaperRead, paperAsOutput, 0, 1}},
      {"option names compare case-sensitively",
       Paper(), [] { Block b = WithoutSizes(Output()); b.option = u"papersizetwice"; return b; }(), kNotFound,
       {kPaperRead, With(kStartBlock, [](PaperRecord& r) {
          // The lower-case name is an ordinary option: its option and device name are read, the
          // absent sizes fail with kNotFound, and neither flag is set, unlike with
          // "PaperSizeTwice".
          r.optionName = u"papersizetwice", r.deviceTicketName = u"LetterWide", r.ticketNameKind = NsDevmode;
        }), 0, 0}},
  };
}

// Parameterised on whether the ticket is rewritten by WithNumberedPrefixes; every case expects the
// same record either way, since names come out stripped and classified by namespace rather than by
// prefix text.
class PaperSettingsTest : public TicketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaperSettingsTest, ReadsEachCase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::u16string body;
    // The paper feature is written before the output feature; both share one ticket body.
    if (c.paper) body += BlockFeature(u"PageQXdmPaperSize", *c.paper);
    if (c.output) body += BlockFeature(u"PageQXdmOutputPaperSize", *c.output);
    std::u16string xml = TicketText(body);
    if (GetParam()) xml = WithNumberedPrefixes(xml);
    CComPtr<IXMLDOMDocument2> dom = Parse(xml);
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    PaperSettings settings;
    // The flags start at kStartFlag so a case that never reaches them keeps 9, while the blocks
    // start at kStartBlock's values.
    settings.usePaperSize = kStartFlag;
    settings.paperSizeTwice = kStartFlag;
    EXPECT_EQ(ReadPaperSettings(ticket, &settings), c.expected);
    EXPECT_EQ(RecordOf(settings), c.record);
  }
}

// Runs ReadsEachCase twice, named Standard and Numbered.
INSTANTIATE_TEST_SUITE_P(Prefixes, PaperSettingsTest, ::testing::Values(false, true),
                         PrefixVariantName);

class PaperBlockTest : public TicketTest {};

// The two block readers on their own: the output block reads its option
// first and its sizes last, the paper block the other way round.
TEST_F(PaperBlockTest, BlockReadersKeepTheirOrders) {
  // With Width missing from both features each reader fails on its first size, and what it wrote
  // before failing shows its order.
  Block paper = Paper();
  paper.sizes[0].reset();
  Block output = Output();
  output.sizes[0].reset();
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(BlockFeature(u"PageQXdmPaperSize", paper) +
                                                   BlockFeature(u"PageQXdmOutputPaperSize", output)));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);

  PaperSize paperBlock;
  EXPECT_EQ(ReadPaperSize(ticket, &paperBlock), kNotFound);
  EXPECT_EQ(RecordOf(paperBlock), kStartBlock) << "nothing read after the first missing size";

  PaperSize outputBlock;
  EXPECT_EQ(ReadOutputPaperSize(ticket, &outputBlock), kNotFound);
  EXPECT_EQ(RecordOf(outputBlock),
            With(kStartBlock, [](PaperRecord& r) {
              r.optionName = u"Letter", r.deviceTicketName = u"LetterWide", r.ticketNameKind = NsDevmode;
            }))
      << "option and name are read before the sizes";

  EXPECT_EQ(ReadPaperSize(ticket, nullptr), E_POINTER);
  EXPECT_EQ(ReadOutputPaperSize(ticket, nullptr), E_POINTER);
  EXPECT_EQ(ReadPaperSettings(ticket, nullptr), E_POINTER);
}

// Values 1 to 10 in field order make any swapped or skipped number show in the record comparison.
TEST(CopyPaperSize, CopiesEveryFieldWithItsOwnStrings) {
  PaperSize from;
  from.optionName.Attach(SysAllocString(u"A5"));
  from.deviceTicketName.Attach(SysAllocString(u"ISOA5"));
  from.ticketNameKind = NsDevmode;
  LONG value = 1;
  for (LONG* field : {&from.width, &from.height, &from.widthDot, &from.heightDot, &from.printableWidthDot,
                      &from.printableHeightDot, &from.marginDotX, &from.marginDotY, &from.marginDotRight,
                      &from.marginDotBottom}) {
    *field = value++;
  }
  PaperSize to;
  // The target starts with its own option string, which the copy has to replace.
  to.optionName.Attach(SysAllocString(u"old"));
  ASSERT_EQ(CopyPaperSize(from, &to), S_OK);
  EXPECT_EQ(RecordOf(to), RecordOf(from));
  // Different pointers: the copy holds its own strings, not the source's.
  EXPECT_NE(to.optionName.Get(), from.optionName.Get());
  EXPECT_NE(to.deviceTicketName.Get(), from.deviceTicketName.Get());
  // Copying a block onto itself still succeeds and leaves every value as it was.
  ASSERT_EQ(CopyPaperSize(to, &to), S_OK);
  EXPECT_EQ(RecordOf(to), RecordOf(from));
  EXPECT_EQ(CopyPaperSize(from, nullptr), E_POINTER);
}

}  // namespace
