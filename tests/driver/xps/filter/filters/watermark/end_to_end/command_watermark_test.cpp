// The xps-watermark command with the real module on real packages: the
// output opened and drawn by MuPDF. A page that gets the watermark differs
// from its source only inside the box the brush paints (its Viewport in the
// resource dictionary), where the watermark's colour appears; a page that
// does not get it draws exactly as before.

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
