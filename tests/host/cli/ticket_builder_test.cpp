// The tickets the command's watermark options build, read back by the
// filter's own readers: every option lands where the filter looks for it,
// in whatever prefixes the starting ticket uses, and replaces what that
// ticket said before; starting tickets the filter could not use are
// refused with the name of their source.

#include "host/cli/ticket_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "driver/xps/filter/printticket/orientation_resolution.h"
#include "driver/xps/filter/printticket/paper_settings.h"
#include "driver/xps/filter/printticket/watermark_settings.h"
#include "host/cli/options.h"
#include "host/cli/tickets.h"
#include "host/package/host_error.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/xml/classes.h"
#include "tests/support/case_name.h"

namespace {

// Copies the characters byte for byte with no encoding change, so UTF-8 literals reach the ticket
// as UTF-8.
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Reads a fixture from the directory named by XPSWM_TICKET_FIXTURES; a missing file fails the test
// but still returns an empty buffer.
std::vector<BYTE> FixtureTicket(const char* fileName) {
  std::ifstream file(std::string(XPSWM_TICKET_FIXTURES) + "/" + fileName, std::ios::binary);
  EXPECT_TRUE(file) << fileName;
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A ticket under other prefixes than the usual ones, with the devmode
// namespace bound to ns0001 and "qxdm" taken by an unrelated namespace.
std::vector<BYTE> RenamedPrefixTicket() {
  // The watermark feature is already present here but off, so a built ticket must replace it under
  // ns0001 rather than add a second feature of that name.
  return Bytes(
      "<ns0000:PrintTicket xmlns:ns0000=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
      " xmlns:qxdm=\"urn:somebody-else\""
      " xmlns:ns0001=\"http://schemas.xps-watermark.example/windows/printing/printschema/Devmode\" version=\"1\">"
      "<ns0000:Feature name=\"ns0001:PageQXdmWatermark\"><ns0000:Option name=\"ns0001:OFF\"/></ns0000:Feature>"
      "</ns0000:PrintTicket>");
}

// An unset string reads as "(null)", so a missing setting fails an expectation readably and no
// u16string is built from a null pointer.
std::u16string Text(const CSysString& text) { return text.Get() ? std::u16string(text.Get()) : u"(null)"; }

// What the filter reads from a ticket.
struct ReadBack {
  // Each result starts as E_FAIL, so a read that never ran because the ticket did not parse still
  // shows as a failure.
  HRESULT watermarkResult = E_FAIL;
  WatermarkSettings watermark;
  HRESULT paperResult = E_FAIL;
  PaperSettings paper;
  LONG orientation = kOrientationPortrait;
  // Read by ReadResolution; the page cases expect 0 for tickets at 600 dpi and 1 for tickets at
  // 1200 dpi.
  LONG resolution = 0;
  HRESULT resolutionResult = E_FAIL;  // a page's ticket has no resolution
};

// The ticket loaded as the filter loads one (through a stream), and read
// with the filter's readers.
class BuiltTicketTest : public ::testing::Test {
 protected:
  // Each test runs in its own single-threaded COM apartment, which the DOM document created in
  // Read needs; TearDown balances it.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // Writes the ticket into an in-memory stream, rewinds it and hands the stream to the DOM's load,
  // as the filter loads a ticket. Each reader then runs against that one parsed document.
  static ReadBack Read(const std::vector<BYTE>& ticket) {
    ReadBack read;
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(stream->Write(ticket.data(), static_cast<ULONG>(ticket.size()), nullptr), S_OK);
    LARGE_INTEGER start{};
    // After Write the stream position sits at the end, so without this rewind load would start
    // reading where the data stops.
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    CComPtr<IXMLDOMDocument2> dom;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IidOf<IXMLDOMDocument2>(),
                               reinterpret_cast<void**>(&dom)),
              S_OK);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    // The VARIANT only borrows stream's pointer and is never cleared, so stream keeps the one
    // reference and stays alive through load.
    source.punkVal = stream.Get();
    VARIANT_BOOL parsed = VARIANT_FALSE;
    EXPECT_EQ(dom->load(source, &parsed), S_OK);
    EXPECT_EQ(parsed, VARIANT_TRUE) << std::string(ticket.begin(), ticket.end());
    // On a parse failure every result stays E_FAIL, and the tests' own assertions then report it.
    if (parsed != VARIANT_TRUE) return read;
    CPrintTicketDocument document(dom);
    // Defaults are set first so fields the ticket leaves out read as the filter's defaults, such
    // as colour #FFFFFF in the density case.
    EXPECT_EQ(InitWatermarkSettings(&read.watermark), S_OK);
    read.watermarkResult = ReadWatermarkSettings(document, &read.watermark);
    read.paperResult = ReadPaperSettings(document, &read.paper);
    // Orientation must read even from a ticket that names none, such as kEmpty, so its result is
    // checked here and not stored.
    EXPECT_EQ(ReadOrientation(document, &read.orientation), S_OK);
    read.resolutionResult = ReadResolution(document, &read.resolution);
    return read;
  }

  // The ticket the command line builds from base.
  static std::vector<BYTE> Build(const std::vector<BYTE>& base, std::vector<std::string> arguments) {
    // ParseCommandLine needs an input and an output path after the options, so fixed ones are
    // appended; BuildJobTicket gets only the watermark options and never touches those files.
    arguments.insert(arguments.end(), {"in.xps", "out.xps"});
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    EXPECT_EQ(parsed.error, "");
    // "base.xml" is the source name a refused ticket's error starts with, as RefusedBaseTicket
    // checks.
    return *BuildJobTicket(base, "base.xml", parsed.options.watermark);
  }
};

// One parameterized case: name labels the test through CaseName, base makes the starting ticket,
// arguments are the command options, and expect checks what the filter read back.
struct WatermarkCase {
  const char* name;
  std::function<std::vector<BYTE>()> base;
  std::vector<std::string> arguments;
  std::function<void(const WatermarkSettings&)> expect;
};

class WatermarkOptionsReadBack : public BuiltTicketTest, public ::testing::WithParamInterface<WatermarkCase> {};

TEST_P(WatermarkOptionsReadBack, AsTheFilterReadsThem) {
  const ReadBack read = Read(Build(GetParam().base(), GetParam().arguments));
  ASSERT_EQ(read.watermarkResult, S_OK);
  // Any watermark option turns the mark on, even where the base ticket carried a watermark of its
  // own, as in the kFull cases.
  EXPECT_EQ(read.watermark.enabled, 1);
  GetParam().expect(read.watermark);
  // The page the watermark is laid out on is readable too, or the filter
  // would draw nothing.
  EXPECT_EQ(read.paperResult, S_OK);
}

// kEmpty is the default user ticket without page settings. kFull is the fixture that carries a
// watermark and A4 paper at 1200 dpi with A3 output paper, as KeepsWhatTheOptionsDoNotTouch reads
// back.
const auto kEmpty = [] { return *DefaultUserTicket(); };
const auto kFull = [] { return FixtureTicket("full_ticket.xml"); };

INSTANTIATE_TEST_SUITE_P(
    Options, WatermarkOptionsReadBack,
    ::testing::Values(
        WatermarkCase{"TextAloneTakesTheDefaults", kEmpty, {"--text", "DRAFT"},
                      [](const WatermarkSettings& w) {
                        EXPECT_EQ(Text(w.text), u"DRAFT");
                        EXPECT_EQ(Text(w.fontName), u"Arial");
                        EXPECT_EQ(w.fontSize, 48);
                        // Font styles read back as numbers: regular 0, italic 1, bold 2 and
                        // BoldItalic 3. Frames read as none 0, circle 1 and square 2, as the cases
                        // below show.
                        EXPECT_EQ(w.fontStyle, 0);
                        EXPECT_EQ(w.angle, 45);
                        EXPECT_EQ(w.positionX, 0);
                        EXPECT_EQ(w.positionY, 0);
                        // colorMode 0 draws in the colour; 1 draws in a density, as
                        // DensityInPlaceOfAColour shows.
                        EXPECT_EQ(w.colorMode, 0);
                        EXPECT_EQ(Text(w.color), u"#808080");
                        EXPECT_EQ(w.transparency, 50);
                        EXPECT_EQ(w.frame, 0);
                        EXPECT_EQ(w.firstPageOnly, 0);
                        EXPECT_EQ(w.repeat, 0);
                      }},
        WatermarkCase{"EveryOption",
                      kEmpty,
                      {"--text", "Tom & \"Jerry\" <b>\xE2\x80\x93 ]]>", "--font=DejaVu Serif", "--size", "72",
                       "--style", "BoldItalic", "--color", "#ff0080", "--transparency", "0", "--angle", "-30",
                       "--position", "-100,25", "--frame", "circle", "--repeat", "--first-page-only"},
                      [](const WatermarkSettings& w) {
                        // The text survives XML escaping and back: the ampersand, quotes, a tag, a
                        // CDATA end "]]>" and a UTF-8 en dash, which reads as one UTF-16 unit.
                        EXPECT_EQ(Text(w.text), u"Tom & \"Jerry\" <b>\u2013 ]]>");
                        EXPECT_EQ(Text(w.fontName), u"DejaVu Serif");
                        EXPECT_EQ(w.fontSize, 72);
                        EXPECT_EQ(w.fontStyle, 3);
                        // The colour reads back upper-case, whatever case was typed.
                        EXPECT_EQ(Text(w.color), u"#FF0080");
                        EXPECT_EQ(w.colorMode, 0);
                        EXPECT_EQ(w.transparency, 0);
                        EXPECT_EQ(w.angle, -30);
                        // Negative angles and positions pass through as signed values.
                        EXPECT_EQ(w.positionX, -100);
                        EXPECT_EQ(w.positionY, 25);
                        EXPECT_EQ(w.frame, 1);
                        EXPECT_EQ(w.repeat, 1);
                        EXPECT_EQ(w.firstPageOnly, 1);
                      }},
        WatermarkCase{"DensityInPlaceOfAColour", kEmpty,
                      {"--text", "x", "--density", "40", "--style", "italic", "--frame", "square",
                       "--transparency", "100"},
                      [](const WatermarkSettings& w) {
                        EXPECT_EQ(w.colorMode, 1);
                        EXPECT_EQ(w.density, 40);
                        EXPECT_EQ(Text(w.color), u"#FFFFFF");  // untouched: no colour in the ticket
                        EXPECT_EQ(w.fontStyle, 1);
                        EXPECT_EQ(w.frame, 2);
                        EXPECT_EQ(w.transparency, 100);
                      }},
        // Nothing of the fixture's watermark (red, square frame, 40 %
        // transparent, repeated, its text parameter) survives.
        WatermarkCase{"ReplacesTheWholeWatermarkOfTheTicket", kFull, {"--text", "New", "--style", "bold"},
                      [](const WatermarkSettings& w) {
                        EXPECT_EQ(Text(w.text), u"New");
                        EXPECT_EQ(Text(w.color), u"#808080");
                        EXPECT_EQ(w.frame, 0);
                        EXPECT_EQ(w.transparency, 50);
                        EXPECT_EQ(w.repeat, 0);
                        // "bold" in lower case is accepted and reads as style 2.
                        EXPECT_EQ(w.fontStyle, 2);
                        EXPECT_EQ(Text(w.fontName), u"Arial");
                      }},
        WatermarkCase{"DensityReplacesATicketsColour", kFull, {"--text", "x", "--density", "70"},
                      [](const WatermarkSettings& w) {
                        // The fixture's colour gives way to density mode: colour and density are
                        // one choice, so setting one drops the other.
                        EXPECT_EQ(w.colorMode, 1);
                        EXPECT_EQ(w.density, 70);
                      }},
        WatermarkCase{"InTheTicketsOwnPrefixes", RenamedPrefixTicket, {"--text", "x", "--angle", "90"},
                      [](const WatermarkSettings& w) {
                        // The filter finds the new keywords through the ticket's own ns0001
                        // prefix, though qxdm is bound to another namespace in this ticket.
                        EXPECT_EQ(Text(w.text), u"x");
                        EXPECT_EQ(w.angle, 90);
                      }}),
    CaseName());

// Expected settings shared by the paper and output paper blocks: sizes are in hundredths of a
// millimetre, the page is in dots, and one margin applies to every side. Orientation and
// resolution are given as the readers return them.
struct PageCase {
  const char* name;
  std::function<std::vector<BYTE>()> base;
  std::vector<std::string> arguments;
  const char16_t* paperName;
  LONG width, height, widthDot, heightDot, margin;
  LONG orientation;
  LONG resolution;
};

class PageOptionsReadBack : public BuiltTicketTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageOptionsReadBack, AsTheFilterReadsThem) {
  const PageCase& c = GetParam();
  const ReadBack read = Read(Build(c.base(), c.arguments));
  ASSERT_EQ(read.paperResult, S_OK);
  // Both blocks are checked alike, so a change written to only one of them fails.
  for (const PaperSize* block : {&read.paper.paper, &read.paper.outputPaper}) {
    EXPECT_EQ(Text(block->optionName), c.paperName);
    EXPECT_EQ(block->width, c.width);
    EXPECT_EQ(block->height, c.height);
    EXPECT_EQ(block->widthDot, c.widthDot);
    EXPECT_EQ(block->heightDot, c.heightDot);
    // The printable area is the page less a margin on each side: A4 at 600 dpi is 4960 - 2 * 100 =
    // 4760 dots wide.
    EXPECT_EQ(block->printableWidthDot, c.widthDot - 2 * c.margin);
    EXPECT_EQ(block->printableHeightDot, c.heightDot - 2 * c.margin);
    EXPECT_EQ(block->marginDotX, c.margin);
    EXPECT_EQ(block->marginDotY, c.margin);
    EXPECT_EQ(block->marginDotRight, c.margin);
    EXPECT_EQ(block->marginDotBottom, c.margin);
  }
  EXPECT_EQ(read.orientation, c.orientation);
  EXPECT_EQ(read.resolutionResult, S_OK);
  EXPECT_EQ(read.resolution, c.resolution);
}

INSTANTIATE_TEST_SUITE_P(
    Options, PageOptionsReadBack,
    ::testing::Values(
        // A ticket without page settings gets A4 portrait at 600 dpi.
        PageCase{"DefaultsForAnEmptyTicket", kEmpty, {"--text", "x"}, u"A4", 21000, 29700, 4960, 7015, 100, 1, 0},
        PageCase{"EveryPageOption", kEmpty,
                 {"--paper", "letter", "--orientation", "landscape", "--resolution", "1200"},
                 u"Letter", 21590, 27940, 10200, 13200, 200, 0, 1},
        // The missing paper is computed in the resolution asked for.
        PageCase{"ResolutionAloneSizesTheDefaultPaper", kEmpty, {"--resolution", "1200"},
                 u"A4", 21000, 29700, 9921, 14031, 200, 1, 1},
        // A new paper comes with the resolution of its dots, replacing the
        // ticket's 1200 dpi; its orientation stays.
        PageCase{"PaperReplacesTheTicketsBlocksAndResolution", kFull, {"--paper", "A3"},
                 u"A3", 29700, 42000, 7015, 9921, 100, 0, 0}),
    CaseName());

TEST_F(BuiltTicketTest, KeepsWhatTheOptionsDoNotTouch) {
  // Only orientation is given, so the fixture's watermark, its A4 paper at 1200 dpi and its A3
  // output paper all pass through.
  const ReadBack read = Read(Build(kFull(), {"--orientation", "portrait"}));
  ASSERT_EQ(read.watermarkResult, S_OK);
  EXPECT_EQ(Text(read.watermark.text), u"Vertraulich \u2013 Entwurf & Kopie");
  EXPECT_EQ(Text(read.watermark.color), u"#FF0080");
  ASSERT_EQ(read.paperResult, S_OK);
  EXPECT_EQ(read.paper.paper.widthDot, 9921);
  EXPECT_EQ(Text(read.paper.outputPaper.optionName), u"A3");
  EXPECT_EQ(read.orientation, kOrientationPortrait);
  // 1 is the fixture's 1200 dpi, kept because no paper or resolution option was given.
  EXPECT_EQ(read.resolution, 1);
}

// --remove replaces the whole watermark family with the option that has the
// filter take earlier marks out; the filter reads it as no watermark. Alone
// it adds no paper, which removal does not need.
TEST_F(BuiltTicketTest, RemovalReplacesTheWatermarkAndAddsNothingElse) {
  const std::vector<BYTE> built = Build(kFull(), {"--remove"});
  const std::string text(built.begin(), built.end());
  // The full fixture uses the psf and qxdm prefixes, so the exact serialized feature can be
  // matched.
  EXPECT_NE(text.find("<psf:Feature name=\"qxdm:PageQXdmWatermark\"><psf:Option name=\"qxdm:REMOVE\"/></psf:Feature>"),
            std::string::npos)
      << text;
  // Beside the REMOVE option, no keyword of the earlier mark may remain in the family.
  EXPECT_EQ(text.find("PageQXdmWatermarkText"), std::string::npos) << "the earlier watermark's keywords stayed";
  const ReadBack read = Read(built);
  EXPECT_EQ(read.watermarkResult, S_OK);
  EXPECT_EQ(read.watermark.enabled, 0);
  EXPECT_EQ(read.paper.paper.widthDot, 9921) << "the ticket's own paper changed";

  const std::vector<BYTE> bare = Build(kEmpty(), {"--remove"});
  EXPECT_EQ(std::string(bare.begin(), bare.end()).find("PageQXdmPaperSize"), std::string::npos);
}

TEST_F(BuiltTicketTest, BindsNoPrefixTwice) {
  // "qxdm" is taken in this ticket; the devmode namespace keeps ns0001, and
  // the private keyword namespace and the schema namespaces get prefixes of
  // their own, each declared once.
  const std::vector<BYTE> built = Build(RenamedPrefixTicket(), {"--text", "x"});
  const std::string text(built.begin(), built.end());
  // No "qxdm:" may appear, since in this ticket that prefix belongs to an unrelated namespace.
  EXPECT_EQ(text.find("qxdm:"), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"ns0001:PageQXdmWatermarkText\""), std::string::npos) << text;
  // The old watermark feature is gone: one feature of that name is left.
  for (const char* once : {"xmlns:qxdm=", "xmlns:ns0001=", "xmlns:qx=", "xmlns:xsi=", "xmlns:xsd=",
                           "name=\"ns0001:PageQXdmWatermark\""}) {
    std::size_t count = 0;
    // Counts each occurrence, stepping one past every hit so that no match is skipped.
    for (std::size_t at = text.find(once); at != std::string::npos; at = text.find(once, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << once << " in " << text;
  }
}

// name labels the case, ticket is the starting ticket's text, and message is a piece the error
// must contain.
struct RefusedBase {
  const char* name;
  const char* ticket;
  const char* message;
};

class RefusedBaseTicket : public ::testing::TestWithParam<RefusedBase> {};

TEST_P(RefusedBaseTicket, NamesItsSource) {
  WatermarkOptions options;
  options.text = "x";
  // watermarkGiven is set by hand because these options are built without ParseCommandLine.
  options.watermarkGiven = true;
  try {
    // Every ticket in this suite must throw; returning normally means it was taken.
    BuildJobTicket(Bytes(GetParam().ticket), "base.xml", options);
    FAIL() << "taken";
  } catch (const CHostError& error) {
    EXPECT_EQ(error.Kind(), HostErrorKind::kInvalidInput);
    // rfind from position 0 checks that the message begins with the source name.
    EXPECT_EQ(std::string(error.what()).rfind("base.xml", 0), 0u) << error.what();
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tickets, RefusedBaseTicket,
    ::testing::Values(
        RefusedBase{"NotWellFormed", "<psf:PrintTicket", "base.xml:"},
        RefusedBase{"AnotherRoot", "<Ticket/>", "not a print ticket"},
        RefusedBase{"FrameworkAsDefaultNamespace",
                    "<PrintTicket xmlns=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"/>",
                    "as its default namespace"},
        RefusedBase{"DevmodeAsDefaultNamespace",
                    "<psf:PrintTicket "
                    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                    "xmlns=\"http://schemas.xps-watermark.example/windows/printing/printschema/Devmode\"/>",
                    "as its default namespace"}),
    CaseName());

}  // namespace

namespace {

TEST(PageFrame, FollowsThePagesOwnSize) {
  // Extents are in 1/96 inch: 816 by 1056 is 8.5 by 11 in, Letter. 817 wide is 216.16 mm, off
  // Letter by 0.26 mm, so it becomes a Custom 21616. The longer side sets the orientation, and a
  // square counts as Portrait.
  const struct {
    double width, height;
    const char* paper;
    int paperWidth, paperHeight;
    const char* orientation;
  } cases[] = {
      {816, 1056, "Letter", 21590, 27940, "Portrait"},
      {1056, 816, "Letter", 21590, 27940, "Landscape"},
      {793.7, 1122.5, "A4", 21000, 29700, "Portrait"},
      {1122.52, 793.7, "A4", 21000, 29700, "Landscape"},
      {816, 1344, "Legal", 21590, 35560, "Portrait"},
      // Off the table by more than a tenth of a millimetre: its own size.
      {817, 1056, "Custom", 21616, 27940, "Portrait"},
      {500, 500, "Custom", 13229, 13229, "Portrait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PageFrame frame = FrameOfExtent({c.width, c.height});
    EXPECT_STREQ(frame.paper.name, c.paper);
    EXPECT_EQ(frame.paper.width, c.paperWidth);
    EXPECT_EQ(frame.paper.height, c.paperHeight);
    EXPECT_STREQ(frame.orientation, c.orientation);
  }
}

TEST_F(BuiltTicketTest, JobTicketTakesTheFirstPagesFrameOnlyWhereItSaysNothing) {
  // The first page's frame: Letter turned landscape.
  const PageFrame letterLandscape = FrameOfExtent({1056, 816});
  const ParsedCommandLine parsed = ParseCommandLine({"--text", "x", "in.xps", "out.xps"});
  // kEmpty carries no paper, so the frame supplies Letter at 600 dpi, 8.5 * 600 = 5100 dots wide,
  // and the landscape orientation.
  const ReadBack fromPage = Read(*BuildJobTicket(kEmpty(), "base.xml", parsed.options.watermark, letterLandscape));
  ASSERT_EQ(fromPage.paperResult, S_OK);
  EXPECT_EQ(Text(fromPage.paper.paper.optionName), u"Letter");
  EXPECT_EQ(fromPage.paper.paper.widthDot, 5100);
  EXPECT_EQ(fromPage.orientation, kOrientationLandscape);
  // The ticket's own paper and orientation rule.
  const ReadBack fromTicket = Read(*BuildJobTicket(kFull(), "base.xml", parsed.options.watermark, letterLandscape));
  EXPECT_EQ(Text(fromTicket.paper.paper.optionName), u"A4");
  EXPECT_EQ(fromTicket.paper.paper.widthDot, 9921);
  // SettingsCarriedBy reports which settings a ticket already holds: paper for the full fixture,
  // none for the empty one, matching which ticket took the frame above.
  EXPECT_EQ(SettingsCarriedBy(kFull(), "base.xml").paper, true);
  EXPECT_EQ(SettingsCarriedBy(kEmpty(), "base.xml").paper, false);
}

TEST_F(BuiltTicketTest, PageTicketAddsToThePagesOwnTicket) {
  // Paper, orientation and text that are added to a page's own ticket.
  PageTicketAdditions additions;
  additions.paper = *FindPaperSize("Letter");
  additions.orientation = "Landscape";
  additions.text = "Page 2 of 3 & more";
  const std::string own =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
      "<psf:Feature name=\"psk:PageMediaColor\"><psf:Option name=\"psk:Monochrome\"/></psf:Feature>"
      "</psf:PrintTicket>";
  // Built both on the default user ticket and on a page ticket with an unrelated feature, which
  // must survive the additions.
  for (const std::vector<BYTE>& base : {*DefaultUserTicket(), Bytes(own)}) {
    // 1200 is the job's resolution, and the paper is written in its dots: Letter's 8.5 by 11 in
    // gives 10200 by 13200.
    const std::vector<BYTE> ticket = *BuildPageTicket(base, "page.xml", additions, 1200);
    const std::string text(ticket.begin(), ticket.end());
    // PageMediaColor is expected exactly when the base is own; the two bases are told apart by
    // their sizes.
    EXPECT_EQ(text.find("PageMediaColor") != std::string::npos, base.size() == own.size()) << text;
    // The added text is escaped for XML, so "&" appears as "&amp;".
    EXPECT_NE(text.find(">Page 2 of 3 &amp; more<"), std::string::npos) << text;
    const CarriedSettings carried = SettingsCarriedBy(ticket, "page.xml");
    EXPECT_TRUE(carried.paper && carried.orientation && carried.text);
    const ReadBack read = Read(ticket);
    ASSERT_EQ(read.paperResult, S_OK);
    EXPECT_EQ(read.paper.paper.widthDot, 10200);  // dots of the job's 1200 dpi
    EXPECT_EQ(read.paper.outputPaper.heightDot, 13200);
    EXPECT_EQ(read.orientation, kOrientationLandscape);
  }
}

}  // namespace
