// What choosing, shaping and embedding the font costs a whole job: runs of
// xps-watermark on a realistic print job (bench/job/make_job.py) with
//   (a) "DRAFT", which the requested face (Arial's substitute) covers;
//   (b) a CJK text, which the fallback search finds a face for;
//   (c) a text no installed font covers, which makes the search try every
//       family;
//   (d) "DRAFT" repeated across A0 paper at 1 point: about 11,700 copies,
//       a drawing of 4.4 MB.
// Each run of (b), (c) and (d) is paired with a run of (a) right before it,
// and the ratios are taken pair by pair, so a machine whose speed drifts
// still gives steady ratios. A mark is built once per job and shared by
// every page, so a page's cost is the run's divided by its pages; (d)
// also gives the time of a one-page job, nearly all of it building the
// mark.
//
//   font_cost_bench [PAGES] [RUNS] [COMMAND]
//       a job of PAGES (default 1000), RUNS pairs (default 5), of COMMAND
//       (default the xps-watermark built beside this benchmark)
//
// The fonts are the machine's (FONTCONFIG_FILE, else the system's) with one
// small Han face added (tests/fonts/make_test_fonts.py), so that (b) has a
// face to find on a machine without CJK fonts; a machine with its own finds
// whichever comes first for the process locale.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/measured_run.h"
#include "tests/driver/xps/filter/filters/watermark/support/watermark_ticket.h"
#include "tests/host/support/test_package.h"

namespace {

constexpr char kSystemConfiguration[] = "/etc/fonts/fonts.conf";

struct Variant {
  const char* name;
  std::vector<std::string> options;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// A configuration of the machine's fonts and one small Han face, in force
// for every run that follows (the runs inherit the environment).
void UseMachineFontsWithHan(const CTempDir& dir) {
  const char* current = std::getenv("FONTCONFIG_FILE");
  const std::string machine = current && *current ? current : kSystemConfiguration;
  std::filesystem::create_directories(dir.Path("fonts"));
  RunMeasured({"/usr/bin/python3", XPSWM_FONT_MAKER, "han", dir.Path("fonts/bench-han.ttf"), "Bench Han"});
  WriteFile(dir.Path("fonts.conf"), "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                    "<fontconfig>\n  <include ignore_missing=\"no\">" + machine + "</include>\n"
                                    "  <dir>" + dir.Path("fonts") + "</dir>\n"
                                    "  <cachedir>" + dir.Path("cache") + "</cachedir>\n</fontconfig>\n");
  setenv("FONTCONFIG_FILE", dir.Path("fonts.conf").c_str(), 1);
}

// A job ticket with a repeated "DRAFT" at 1 point on A0 (841 by 1189 mm:
// 19866 by 28087 dots at 600 dots an inch, margins of 100 dots).
std::string WriteA0Ticket(const CTempDir& dir) {
  WatermarkTicket ticket;
  ticket.fontName = u"Arial";
  ticket.fontSize = 1;
  ticket.repeat = true;
  ticket.paperDots = {19866, 28087, 19666, 27887, 100, 100};
  const std::string path = dir.Path("a0.xml");
  WriteFile(path, Utf8(WatermarkTicketText(ticket)));
  return path;
}

Measure Run(const std::string& program, const Variant& variant, const std::string& in, const std::string& out) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), variant.options.begin(), variant.options.end());
  command.insert(command.end(), {in, out});
  return RunMeasured(command);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string program = argc > 3 ? argv[3] : XPSWM_COMMAND;

  CTempDir dir;
  UseMachineFontsWithHan(dir);
  const std::string job = dir.Path("job.xps");
  const std::string onePage = dir.Path("one.xps");
  RunMeasured({"/usr/bin/python3", XPSWM_JOB_MAKER, std::to_string(pages), job});
  RunMeasured({"/usr/bin/python3", XPSWM_JOB_MAKER, "1", onePage});
  const std::string a0 = WriteA0Ticket(dir);
  const std::string out = dir.Path("out.xps");

  const Variant latin = {"(a) --text DRAFT", {"--text", "DRAFT"}};
  const std::vector<Variant> variants = {
      {"(b) --text 草稿", {"--text", "草稿"}},
      {"(c) --text \"DRAFT 🦄\"", {"--text", "DRAFT \U0001F984"}},
      {"(d) DRAFT, 1 pt, repeated, A0", {"--job-ticket", a0}},
  };
  // A first run of each fills fontconfig's cache for the new face.
  Run(program, latin, onePage, out);

  std::printf("job: %d pages, %ju bytes; %d pairs of runs, medians\n\n", pages,
              static_cast<uintmax_t>(std::filesystem::file_size(job)), runs);
  std::vector<Measure> latinRuns;
  std::vector<std::vector<Measure>> runsOf(variants.size());
  std::vector<std::vector<double>> cpuRatios(variants.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const Measure base = Run(program, latin, job, out);
      const Measure measure = Run(program, variants[v], job, out);
      latinRuns.push_back(base);
      runsOf[v].push_back(measure);
      cpuRatios[v].push_back(measure.cpuSeconds / base.cpuSeconds);
    }
  }
  std::printf("%-34s %8s %8s %12s %12s\n", "run", "wall s", "cpu s", "cpu ms/page", "cpu / (a)");
  const Measure base = MedianBySeconds(latinRuns);
  std::printf("%-34s %8.3f %8.3f %12.3f %12s\n", latin.name, base.seconds, base.cpuSeconds,
              1000.0 * base.cpuSeconds / pages, "1");
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const Measure median = MedianBySeconds(runsOf[v]);
    std::printf("%-34s %8.3f %8.3f %12.3f %12.2f\n", variants[v].name, median.seconds, median.cpuSeconds,
                1000.0 * median.cpuSeconds / pages, MedianOf(cpuRatios[v]));
  }

  std::vector<Measure> onePageRuns;
  for (int run = 0; run < runs; ++run) onePageRuns.push_back(Run(program, variants.back(), onePage, out));
  const Measure one = MedianBySeconds(onePageRuns);
  std::printf("\n%s on a one-page job: %.3f s wall, %.3f s cpu, %.1f MiB peak\n", variants.back().name, one.seconds,
              one.cpuSeconds, one.peakKilobytes / 1024.0);
  return 0;
}
