// The xps-watermark command with the real module on real packages: the
// output opened and drawn by MuPDF. A page that gets the watermark differs
// from its source only inside the box the brush paints (its Viewport in the
// resource dictionary), where the watermark's colour appears; a page that
// does not get it draws exactly as before. OpenXPS pages get their mark in
// their own namespace; a stamped job stamped again draws as if stamped once,
// and a stamped job with its mark removed draws as before it was stamped.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"
#include "tests/host/support/rendering.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"

namespace {

constexpr int kDpi = 48;

// One page drawn by mutool: a PAM image of RGB (or RGBA) tuples.
struct Image {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::string pixels;

  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<std::size_t>(y) * width + x) * depth;
  }
};

Image ReadPam(const std::string& pam) {
  Image image;
  std::istringstream header(pam);
  std::string key;
  while (header >> key && key != "ENDHDR") {
    if (key == "WIDTH") header >> image.width;
    if (key == "HEIGHT") header >> image.height;
    if (key == "DEPTH") header >> image.depth;
  }
  const std::size_t start = pam.find("ENDHDR\n") + 7;
  image.pixels = pam.substr(start);
  EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * image.depth);
  return image;
}

// A box in page units (1/96 inch).
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Whether the pixel (at kDpi) touches the box, give or take a pixel for
  // anti-aliasing.
  bool Covers(int px, int py) const {
    const double scale = kDpi / 96.0;
    return px + 1 >= x * scale - 1 && px <= (x + width) * scale + 1 && py + 1 >= y * scale - 1 &&
           py <= (y + height) * scale + 1;
  }
};

// The Viewport of the watermark's brush, from its dictionary part.
Box ViewportOf(const std::vector<ZipEntry>& package) {
  for (const ZipEntry& entry : package) {
    if (entry.name.rfind("QXWatermark_RD_", 0) != 0) continue;
    const std::size_t at = entry.content.find("Viewport=\"");
    Box box;
    EXPECT_EQ(std::sscanf(entry.content.c_str() + at + 10, "%lf,%lf,%lf,%lf", &box.x, &box.y, &box.width, &box.height),
              4);
    return box;
  }
  ADD_FAILURE() << "no dictionary part";
  return {};
}

struct Comparison {
  int changedOutside = 0;  // pixels that differ outside the box
  int changedInside = 0;
  int watermarkColoured = 0;  // pure red pixels inside the box
};

Comparison Compare(const Image& before, const Image& after, const Box& box) {
  Comparison result;
  EXPECT_EQ(before.width, after.width);
  EXPECT_EQ(before.height, after.height);
  for (int y = 0; y < before.height && y < after.height; ++y) {
    for (int x = 0; x < before.width && x < after.width; ++x) {
      const unsigned char* a = before.At(x, y);
      const unsigned char* b = after.At(x, y);
      const bool changed = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
      if (!changed) continue;
      if (!box.Covers(x, y)) {
        ++result.changedOutside;
        continue;
      }
      ++result.changedInside;
      if (b[0] > 200 && b[1] < 60 && b[2] < 60) ++result.watermarkColoured;
    }
  }
  return result;
}

// A watermark on US Letter portrait at 600 dpi, matching the test packages'
// pages (816 x 1056 units): red text at the centre of the printable area.
WatermarkTicket LetterWatermark() {
  WatermarkTicket ticket;
  ticket.text = u"CONFIDENTIAL";
  ticket.fontName = u"DejaVu Sans";
  ticket.fontStyle = u"Bold";
  ticket.fontSize = 40;
  ticket.angle = 0;
  ticket.color = std::array<int, 3>{255, 0, 0};
  ticket.paperDots = {5100, 6600, 4900, 6400, 100, 100};
  return ticket;
}

TEST(CommandWatermarkTest, DrawsTheWatermarkWhereTheGeometrySaysAndNowhereElse) {
  const struct {
    const char* name;
    int angle;
    bool firstPageOnly;
    std::vector<bool> watermarked;
  } cases[] = {
      {"every page, level", 0, false, {true, true}},
      {"every page, turned", 30, false, {true, true}},
      {"the first page only", 0, true, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    XpsShape shape;
    shape.pagesPerDocument = 2;
    WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
    WatermarkTicket ticket = LetterWatermark();
    ticket.angle = c.angle;
    ticket.firstPageOnly = c.firstPageOnly;
    WriteFile(dir.Path("job.xml"), Utf8(WatermarkTicketText(ticket)));
    const ProcessResult run =
        RunProcess({XPSWM_COMMAND, "--job-ticket", dir.Path("job.xml"), dir.Path("in.xps"), dir.Path("out.xps")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
    const Box viewport = ViewportOf(out);
    // The box lies on the page, around the centre of the printable area.
    EXPECT_GT(viewport.x, 0);
    EXPECT_LT(viewport.x + viewport.width, 816);
    EXPECT_NEAR(viewport.x + viewport.width / 2, 408, 0.01);
    EXPECT_NEAR(viewport.y + viewport.height / 2, 528, 0.01);

    const std::vector<std::string> before = RenderPages(dir.Path("in.xps"), kDpi);
    const std::vector<std::string> after = RenderPages(dir.Path("out.xps"), kDpi);
    ASSERT_EQ(before.size(), c.watermarked.size());
    ASSERT_EQ(after.size(), c.watermarked.size());
    for (std::size_t page = 0; page < after.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      if (!c.watermarked[page]) {
        EXPECT_TRUE(after[page] == before[page]) << "a page without the watermark draws differently";
        continue;
      }
      const Comparison compared = Compare(ReadPam(before[page]), ReadPam(after[page]), viewport);
      EXPECT_EQ(compared.changedOutside, 0);
      // The text covers a good part of its box.
      EXPECT_GT(compared.watermarkColoured, 1000);
    }
  }
}

// --- marks placed for each page's own paper ----------------------------------

struct PageSize {
  double width;
  double height;
};
constexpr PageSize kLetter = {816, 1056};
constexpr PageSize kLetterTurned = {1056, 816};
constexpr PageSize kA4 = {793.7, 1122.52};
constexpr PageSize kA4Turned = {1122.52, 793.7};
constexpr PageSize kLegal = {816, 1344};

// A package of sizes.size() pages in documents of two pages (the last one
// may hold one). With sameMarkup every page carries the same content, so
// that only what the command adds tells pages apart.
// With ownTickets every document and every page has a print ticket of its
// own, each with a comment naming it; editTickets may change them.
void WritePages(const std::string& path, const std::vector<PageSize>& sizes, bool sameMarkup = false,
                bool ownTickets = false, const std::function<void(ZipEntry&)>& editTickets = nullptr) {
  XpsShape shape;
  shape.documents = static_cast<int>((sizes.size() + 1) / 2);
  shape.pagesPerDocument = 2;
  shape.documentTickets = shape.pageTickets = ownTickets;
  std::vector<ZipEntry> entries = MakeXpsEntries(shape);
  if (editTickets) {
    for (ZipEntry& entry : entries) {
      if (entry.name.ends_with("_PT.xml")) editTickets(entry);
    }
  }
  std::size_t next = 0;
  for (ZipEntry& entry : entries) {
    if (!entry.name.ends_with(".fpage")) continue;
    const std::string size = "Width=\"816\" Height=\"1056\"";
    const PageSize& page = sizes[std::min(next++, sizes.size() - 1)];
    std::ostringstream own;
    own << "Width=\"" << page.width << "\" Height=\"" << page.height << "\"";
    entry.content.replace(entry.content.find(size), size.size(), own.str());
    if (sameMarkup) {
      const std::size_t text = entry.content.find("UnicodeString=\"");
      entry.content.replace(text, entry.content.find('"', text + 15) - text, "UnicodeString=\"Same page");
    }
  }
  WriteZip(path, entries);
}

// The dictionary part each page's watermark canvas points at, in page order.
std::vector<std::string> DictionariesOfPages(const std::vector<ZipEntry>& package) {
  std::map<std::string, std::string> byPage;
  for (const ZipEntry& entry : package) {
    if (!entry.name.ends_with(".fpage")) continue;
    const std::string attribute = "ResourceDictionary Source=\"/";
    const std::size_t at = entry.content.find(attribute);
    const std::size_t start = at + attribute.size();
    byPage[entry.name] =
        at == std::string::npos ? "" : entry.content.substr(start, entry.content.find('"', start) - start);
  }
  std::vector<std::string> dictionaries;
  for (const auto& [page, dictionary] : byPage) dictionaries.push_back(dictionary);
  return dictionaries;
}

Box ViewportIn(const std::string& dictionary) {
  const std::size_t at = dictionary.find("Viewport=\"");
  Box box;
  EXPECT_EQ(std::sscanf(dictionary.c_str() + at + 10, "%lf,%lf,%lf,%lf", &box.x, &box.y, &box.width, &box.height), 4);
  return box;
}

int CountItems(const std::vector<ZipEntry>& package, const std::string& prefix) {
  return static_cast<int>(std::count_if(package.begin(), package.end(),
                                        [&](const ZipEntry& entry) { return entry.name.rfind(prefix, 0) == 0; }));
}

// The centre, in page units, of the pixels that differ between two drawings
// of a page.
std::pair<double, double> CentreOfChange(const Image& before, const Image& after) {
  int left = after.width, right = -1, top = after.height, bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      const unsigned char* a = before.At(x, y);
      const unsigned char* b = after.At(x, y);
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  const double unitsPerPixel = 96.0 / kDpi;
  return {(left + right + 1) / 2.0 * unitsPerPixel, (top + bottom + 1) / 2.0 * unitsPerPixel};
}

TEST(CommandWatermarkTest, ShortestCommandCentresTheMarkOnEachPagesOwnPaper) {
  const struct {
    const char* name;
    std::vector<PageSize> pages;
    int dictionaries;  // one per paper and turn
    int pageTickets;   // one per frame that differs from the first page's
  } cases[] = {
      {"US Letter, portrait", {kLetter, kLetter}, 1, 0},
      {"A4, landscape", {kA4Turned, kA4Turned}, 1, 0},
      {"mixed", {kLetter, kA4Turned, kA4, kLetterTurned}, 4, 3},
      // Pages of one size that differ from the first share one ticket.
      {"first page differs", {kLetter, kA4, kA4, kA4}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    WritePages(dir.Path("in.xps"), c.pages);
    const ProcessResult run = RunProcess({XPSWM_COMMAND, "--text", "DRAFT", dir.Path("in.xps"), dir.Path("out.xps")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
    EXPECT_EQ(CountItems(out, "QXWatermark_RD_"), c.dictionaries);
    EXPECT_EQ(CountItems(out, "Metadata/Page_PT_"), c.pageTickets);

    const std::vector<std::string> dictionaries = DictionariesOfPages(out);
    const std::vector<std::string> before = RenderPages(dir.Path("in.xps"), kDpi);
    const std::vector<std::string> after = RenderPages(dir.Path("out.xps"), kDpi);
    ASSERT_EQ(dictionaries.size(), c.pages.size());
    ASSERT_EQ(after.size(), c.pages.size());
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const PageSize& size = c.pages[page];
      const Box viewport = ViewportIn(ZipItem(out, dictionaries[page]));
      // The brush is centred on the page to a tenth of a unit (the paper's
      // dots are whole)...
      EXPECT_NEAR(viewport.x + viewport.width / 2, size.width / 2, 0.1);
      EXPECT_NEAR(viewport.y + viewport.height / 2, size.height / 2, 0.1);
      // ...and so is what MuPDF draws of it, give or take the text's own
      // asymmetry (its descent) and a pixel.
      const Image drawnBefore = ReadPam(before[page]);
      const Image drawnAfter = ReadPam(after[page]);
      EXPECT_EQ(Compare(drawnBefore, drawnAfter, viewport).changedOutside, 0);
      const auto [x, y] = CentreOfChange(drawnBefore, drawnAfter);
      EXPECT_NEAR(x, size.width / 2, 8);
      EXPECT_NEAR(y, size.height / 2, 8);
    }
  }
}

TEST(CommandWatermarkTest, PageFieldsDrawEachPagesOwnTextAndJobFieldsShareOneMark) {
  const struct {
    const char* name;
    const char* text;
    bool pagesDiffer;
    int dictionaries;
    int fonts;
    int pageTickets;
  } cases[] = {
      {"per page", "Page {page} of {pages}", true, 4, 4, 3},
      {"per document", "Document {doc} ({pages} pages)", true, 2, 2, 2},
      {"per job", "{pages} pages, {file}", false, 1, 1, 0},
  };
  CTempDir dir;
  WritePages(dir.Path("in.xps"), {kLetter, kLetter, kLetter, kLetter}, true);
  const std::vector<std::string> before = RenderPages(dir.Path("in.xps"), kDpi);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_TRUE(before[0] == before[3]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunProcess({XPSWM_COMMAND, "--text", c.text, "--font", "DejaVu Sans", "--angle", "0",
                                          "--color", "FF0000", dir.Path("in.xps"), dir.Path("out.xps")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
    EXPECT_EQ(CountItems(out, "QXWatermark_RD_"), c.dictionaries);
    EXPECT_EQ(CountItems(out, "Metadata/Page_PT_"), c.pageTickets);
    int fonts = 0;
    for (const ZipEntry& entry : out) fonts += entry.name.size() == 42 && entry.name.ends_with(".odttf") ? 1 : 0;
    EXPECT_EQ(fonts, c.fonts);

    const std::vector<std::string> after = RenderPages(dir.Path("out.xps"), kDpi);
    ASSERT_EQ(after.size(), 4u);
    for (std::size_t page = 0; page < after.size(); ++page) {
      EXPECT_TRUE(after[page] != before[page]) << "page " << page + 1 << " has no watermark";
    }
    EXPECT_EQ(after[0] != after[1], c.text == std::string("Page {page} of {pages}"));
    EXPECT_EQ(after[1] != after[2], c.pagesDiffer);
    std::remove(dir.Path("out.xps").c_str());
  }
}

// The paper-size blocks of A4 portrait at 600 dpi, as a device's ticket
// states them.
std::string A4PaperFeatures() {
  std::string features;
  for (const char* block : {"PageQXdmPaperSize", "PageQXdmOutputPaperSize"}) {
    features += std::string("<psf:Feature name=\"qxdm:") + block + "\"><psf:Option name=\"qxdm:A4\">";
    const std::pair<const char*, int> values[] = {{"Width", 21000},           {"Height", 29700},
                                                  {"WidthDot", 4960},         {"HeightDot", 7015},
                                                  {"PrintableWidthDot", 4760}, {"PrintableHeightDot", 6815},
                                                  {"MarginDotX", 100},        {"MarginDotY", 100}};
    for (const auto& [name, value] : values) {
      features += std::string("<psf:ScoredProperty name=\"qxdm:") + block + name +
                  "\"><psf:Value xsi:type=\"xsd:integer\">" + std::to_string(value) +
                  "</psf:Value></psf:ScoredProperty>";
    }
    features += "</psf:Option></psf:Feature>";
  }
  return features;
}

TEST(CommandWatermarkTest, TicketsOfDocumentsAndPagesKeepWhatTheyState) {
  // Document 2's ticket states A4 paper: its pages keep it whatever their
  // size, and only their turn comes from the pages. Every page's own
  // ticket is kept in the ticket that gives it its text.
  CTempDir dir;
  WritePages(dir.Path("in.xps"), {kLetter, kA4Turned, kA4Turned, kLegal}, false, true, [](ZipEntry& ticket) {
    if (ticket.name != "Documents/2/Metadata/Document_PT.xml") return;
    const std::string end = "</psf:PrintTicket>";
    ticket.content.replace(ticket.content.find(end), end.size(), A4PaperFeatures() + end);
    const std::string root = "<psf:PrintTicket ";
    ticket.content.replace(ticket.content.find(root), root.size(),
                           root + "xmlns:qxdm=\"http://schemas.xps-watermark.example/windows/printing/printschema/"
                                  "Devmode\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ");
  });
  const ProcessResult run = RunProcess({XPSWM_COMMAND, "--text", "{page}", dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
  const std::vector<std::string> dictionaries = DictionariesOfPages(out);
  ASSERT_EQ(dictionaries.size(), 4u);
  const struct {
    double x, y;
  } centres[] = {{408, 528}, {561.26, 396.85}, {561.2, 396.8}, {396.8, 561.2}};
  for (std::size_t page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const Box viewport = ViewportIn(ZipItem(out, dictionaries[page]));
    EXPECT_NEAR(viewport.x + viewport.width / 2, centres[page].x, 0.1);
    EXPECT_NEAR(viewport.y + viewport.height / 2, centres[page].y, 0.1);
  }
  int kept = 0;
  for (const ZipEntry& entry : out) {
    if (entry.name.rfind("Metadata/Page_PT_", 0) != 0) continue;
    kept += entry.content.find("<!-- page 2.2 -->") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(kept, 1);
}

// --- the dry run ------------------------------------------------------------

TEST(CommandWatermarkTest, DryRunDescribesWhatARealRunDrawsAndWritesNothing) {
  CTempDir dir;
  WritePages(dir.Path("in.xps"), {kLetter, kA4Turned, kA4, kLetter});
  const std::vector<std::string> options = {"--text", "{doc}.{doc-page}", "--font", "DejaVu Sans", "--style", "bold"};
  std::vector<std::string> dryRun = {XPSWM_COMMAND, "--dry-run", "--json"};
  dryRun.insert(dryRun.end(), options.begin(), options.end());
  dryRun.push_back(dir.Path("in.xps"));
  const ProcessResult described = RunProcess(dryRun);
  ASSERT_EQ(described.exitStatus, 0) << described.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
  const nlohmann::json json = nlohmann::json::parse(described.out);
  ASSERT_EQ(json["pages"].size(), 4u);

  std::vector<std::string> real = {XPSWM_COMMAND};
  real.insert(real.end(), options.begin(), options.end());
  real.insert(real.end(), {dir.Path("in.xps"), dir.Path("out.xps")});
  ASSERT_EQ(RunProcess(real).exitStatus, 0);
  const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
  const std::vector<std::string> dictionaries = DictionariesOfPages(out);

  const PageSize sizes[] = {kLetter, kA4Turned, kA4, kLetter};
  const char* texts[] = {"1.1", "1.2", "2.1", "2.2"};
  for (std::size_t page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const nlohmann::json& mark = json["pages"][page]["mark"];
    EXPECT_EQ(mark["text"], texts[page]);
    EXPECT_EQ(mark["font"]["family"], "DejaVu Sans");
    EXPECT_EQ(mark["font"]["style"], "Bold");
    EXPECT_EQ(mark["font"]["embedding"], "subset");
    EXPECT_EQ(mark["size"]["points"], 48);
    EXPECT_EQ(mark["colour"], "#808080");
    EXPECT_EQ(mark["opacity"], 0.5);
    EXPECT_EQ(mark["angle"], 45);
    EXPECT_NEAR(mark["centre"]["x"].get<double>(), sizes[page].width / 2, 0.1);
    EXPECT_NEAR(mark["centre"]["y"].get<double>(), sizes[page].height / 2, 0.1);
    // The bounds are the brush's box on the page in the real run, less its
    // margin.
    const Box viewport = ViewportIn(ZipItem(out, dictionaries[page]));
    EXPECT_NEAR(mark["bounds"]["x"].get<double>(), viewport.x + 16, 0.001);
    EXPECT_NEAR(mark["bounds"]["width"].get<double>(), viewport.width - 32, 0.001);
  }
}

TEST(CommandWatermarkTest, DryRunTellsPagesWithoutAMarkAndFontsEmbeddedWhole) {
  CTempDir dir;
  WritePages(dir.Path("in.xps"), {kLetter, kLetter});
  const ProcessResult run = RunProcess({XPSWM_COMMAND, "--dry-run", "--text", "{{x}}", "--font", "XPSWM No Subset",
                                        "--first-page-only", dir.Path("in.xps"), dir.Path("never.xps")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xps"});
  EXPECT_NE(run.out.find("page 1 (document 1, page 1), 816.00 x 1056.00:\n  text \"{x}\"\n  font XPSWM No Subset"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("(whole, /"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("centre 408.00, 528.00; bounds "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("page 2 (document 1, page 2), 816.00 x 1056.00: no watermark\n"), std::string::npos)
      << run.out;
}

constexpr char kXpsNamespace[] = "http://schemas.microsoft.com/xps/2005/06";
constexpr char kOpenXpsNamespace[] = "http://schemas.openxps.org/oxps/v1.0";

struct XmlDocDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Every element of markup, parsed strictly (well-formed or the test fails),
// in the namespace expected; the namespaces of the markup's elements.
void ExpectEveryElementIn(const std::string& name, const std::string& markup, const std::string& expected) {
  SCOPED_TRACE(name);
  const std::unique_ptr<xmlDoc, XmlDocDeleter> document(xmlReadMemory(
      markup.data(), static_cast<int>(markup.size()), name.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR));
  ASSERT_TRUE(document) << "not well-formed: " << markup;
  int elements = 0;
  const std::function<void(xmlNode*)> visit = [&](xmlNode* node) {
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      ++elements;
      const std::string uri = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
      EXPECT_EQ(uri, expected) << "element " << reinterpret_cast<const char*>(node->name);
      visit(node->children);
    }
  };
  visit(xmlDocGetRootElement(document.get()));
  EXPECT_GT(elements, 0);
}

bool IsPage(const std::string& name) { return name.size() > 6 && name.ends_with(".fpage"); }
bool IsMarkDictionary(const std::string& name) { return name.rfind("QXWatermark_RD_", 0) == 0; }
bool IsAddedFont(const std::string& name) { return name.size() == 42 && name.ends_with(".odttf"); }

int CountItems(const std::vector<ZipEntry>& package, bool (*kind)(const std::string&)) {
  int count = 0;
  for (const ZipEntry& entry : package) count += kind(entry.name) ? 1 : 0;
  return count;
}

ProcessResult Stamp(const std::vector<std::string>& options, const std::string& input, const std::string& output) {
  std::vector<std::string> arguments = {XPSWM_COMMAND};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(input);
  arguments.push_back(output);
  return RunProcess(arguments);
}

TEST(CommandWatermarkTest, WritesTheMarkOfEachPageInThatPagesNamespace) {
  // One package of each flavour, and one whose second page is an OpenXPS
  // page among original ones: the job's one mark is shared, but each
  // flavour gets its own dictionary.
  const struct {
    const char* name;
    bool openXps;
    bool mixed;
    int dictionaries;
  } cases[] = {
      {"an OpenXPS package", true, false, 1},
      {"an original XPS package", false, false, 1},
      {"a package mixing both", false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    XpsShape shape;
    shape.openXps = c.openXps;
    shape.pagesPerDocument = 3;
    std::vector<ZipEntry> entries = MakeXpsEntries(shape);
    if (c.mixed) {
      for (ZipEntry& entry : entries) {
        if (entry.name == "Documents/1/Pages/2.fpage") {
          entry.content = MakePageMarkup("../../../Resources/" + std::string(kTestFontGuid) + ".odttf", "mixed", true);
        }
      }
    }
    WriteZip(dir.Path("in.xps"), entries);
    WriteFile(dir.Path("job.xml"), Utf8(WatermarkTicketText(LetterWatermark())));
    const ProcessResult run = Stamp({"--job-ticket", dir.Path("job.xml")}, dir.Path("in.xps"), dir.Path("out.xps"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<ZipEntry> out = ReadZip(dir.Path("out.xps"));
    EXPECT_EQ(CountItems(out, IsMarkDictionary), c.dictionaries);
    EXPECT_EQ(CountItems(out, IsAddedFont), 1);
    for (const ZipEntry& page : out) {
      if (!IsPage(page.name)) continue;
      const bool openXpsPage = c.openXps || (c.mixed && page.name == "Documents/1/Pages/2.fpage");
      const std::string pageNamespace = openXpsPage ? kOpenXpsNamespace : kXpsNamespace;
      ExpectEveryElementIn(page.name, page.content, pageNamespace);
      // The dictionary the page's mark uses is in the page's namespace too.
      const std::string reference = "ResourceDictionary Source=\"/";
      const std::size_t source = page.content.find(reference);
      ASSERT_NE(source, std::string::npos) << page.name << " has no mark";
      const std::size_t from = source + reference.size();
      const std::string dictionary = page.content.substr(from, page.content.find('"', from) - from);
      ExpectEveryElementIn(dictionary, ZipItem(out, dictionary), pageNamespace);
      if (openXpsPage) {
        EXPECT_NE(ZipItem(out, dictionary).find("xmlns:x=\"http://schemas.openxps.org/oxps/v1.0/resourcedictionary-key\""),
                  std::string::npos);
      }
    }
    // MuPDF draws the mark on every page, in its colour.
    const Box viewport = ViewportOf(out);
    const std::vector<std::string> before = RenderPages(dir.Path("in.xps"), kDpi);
    const std::vector<std::string> after = RenderPages(dir.Path("out.xps"), kDpi);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t page = 0; page < after.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const Comparison compared = Compare(ReadPam(before[page]), ReadPam(after[page]), viewport);
      EXPECT_EQ(compared.changedOutside, 0);
      EXPECT_GT(compared.watermarkColoured, 1000);
    }
  }
}

// Pages as the filter writes them back (no white space, the UTF-8
// declaration), so that a page whose mark is taken out again can be
// compared byte for byte with its source.
std::vector<ZipEntry> CompactPages(std::vector<ZipEntry> entries) {
  for (ZipEntry& entry : entries) {
    if (!IsPage(entry.name)) continue;
    std::string compact = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    for (std::size_t at = 0; at < entry.content.size();) {
      const std::size_t end = entry.content.find('\n', at);
      std::string line = entry.content.substr(at, end == std::string::npos ? std::string::npos : end - at);
      line.erase(0, line.find_first_not_of(' '));
      compact += line;
      at = end == std::string::npos ? entry.content.size() : end + 1;
    }
    entry.content = compact;
  }
  return entries;
}

TEST(CommandWatermarkTest, StampingAgainReplacesTheMarkAndRemovingRestoresThePages) {
  CTempDir dir;
  XpsShape shape;
  shape.pagesPerDocument = 2;
  const std::vector<ZipEntry> input = CompactPages(MakeXpsEntries(shape));
  WriteZip(dir.Path("in.xps"), input);
  const std::vector<std::string> first = {"--text", "FIRST", "--font", "DejaVu Sans", "--color", "FF0000",
                                          "--angle", "30", "--paper", "letter"};
  const std::vector<std::string> second = {"--text", "Second", "--font", "DejaVu Serif", "--color", "0000C0",
                                           "--transparency", "0", "--paper", "letter"};
  ASSERT_EQ(Stamp(first, dir.Path("in.xps"), dir.Path("first.xps")).exitStatus, 0);
  ASSERT_EQ(Stamp(second, dir.Path("first.xps"), dir.Path("again.xps")).exitStatus, 0);
  ASSERT_EQ(Stamp(second, dir.Path("in.xps"), dir.Path("once.xps")).exitStatus, 0);
  const ProcessResult removal = Stamp({"--remove"}, dir.Path("again.xps"), dir.Path("removed.xps"));
  ASSERT_EQ(removal.exitStatus, 0) << removal.err;

  const std::vector<std::string> inputPages = RenderPages(dir.Path("in.xps"), kDpi);
  const std::vector<std::string> firstPages = RenderPages(dir.Path("first.xps"), kDpi);
  ASSERT_EQ(firstPages.size(), 2u);
  EXPECT_TRUE(firstPages[0] != inputPages[0]) << "the first stamp drew nothing";
  EXPECT_TRUE(RenderPages(dir.Path("again.xps"), kDpi) == RenderPages(dir.Path("once.xps"), kDpi))
      << "stamping again does not draw as stamping once";
  EXPECT_TRUE(RenderPages(dir.Path("removed.xps"), kDpi) == inputPages) << "the pages draw otherwise once unmarked";

  // One mark's parts at a time, and none once it is taken out.
  const std::vector<ZipEntry> again = ReadZip(dir.Path("again.xps"));
  EXPECT_EQ(CountItems(again, IsMarkDictionary), 1);
  EXPECT_EQ(CountItems(again, IsAddedFont), 1);
  const std::vector<ZipEntry> removed = ReadZip(dir.Path("removed.xps"));
  EXPECT_EQ(CountItems(removed, IsMarkDictionary), 0);
  EXPECT_EQ(CountItems(removed, IsAddedFont), 0);
  for (const ZipEntry& entry : removed) {
    if (IsPage(entry.name)) {
      EXPECT_EQ(entry.content, ZipItem(input, entry.name)) << entry.name;
    }
    if (!entry.name.ends_with(".rels") && entry.name != "[Content_Types].xml") continue;
    EXPECT_EQ(entry.content.find("QXWatermark_RD_"), std::string::npos) << entry.name;
    // The only font named is the package's own.
    for (std::size_t at = entry.content.find(".odttf"); at != std::string::npos;
         at = entry.content.find(".odttf", at + 1)) {
      EXPECT_EQ(entry.content.rfind(kTestFontGuid, at), at - std::strlen(kTestFontGuid)) << entry.name;
    }
  }
}

}  // namespace
