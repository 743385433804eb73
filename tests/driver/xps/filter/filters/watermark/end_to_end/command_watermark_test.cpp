// The xps-watermark command with the real module on real packages: the
// output opened and drawn by MuPDF. A page that gets the watermark differs
// from its source only inside the box the brush paints (its Viewport in the
// resource dictionary), where the watermark's colour appears; a page that
// does not get it draws exactly as before.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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

}  // namespace
