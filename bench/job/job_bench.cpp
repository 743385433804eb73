// Times xps-watermark on a realistic print job (bench/job/make_job.py: pages
// of forty lines of text in an embedded font, three paths and a picture of
// their own) against the floor of copying the same job: a plain unzip and
// `zip -6 -r` of the package. Every run of a variant is paired with a run of
// the floor right before it, and the ratios are taken pair by pair, so a
// machine whose speed drifts still gives steady ratios.
//
//   job_bench [PAGES] [RUNS] [COMMAND]
//       ratios on a job of PAGES (default 1000), RUNS pairs (default 5), of
//       COMMAND (default the xps-watermark built beside this benchmark)
//   job_bench --memory [PAGES...]
//       peak memory of a watermark run at each size (default 1000 10000)
//
// The benchmark never reads the job itself: the peak memory the kernel
// reports for a child counts what its parent had mapped when it started.
//
// The variants: pass-through (the job's tickets ask for nothing), a watermark
// on every page, the same repeated across the page, and first pages only.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/measured_run.h"
#include "tests/host/support/test_package.h"

namespace {

struct Variant {
  const char* name;
  std::vector<std::string> options;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> variants = {
      {"pass-through", {}},
      {"--text DRAFT", {"--text", "DRAFT"}},
      {"--text DRAFT --repeat", {"--text", "DRAFT", "--repeat"}},
      {"--text DRAFT --first-page-only", {"--text", "DRAFT", "--first-page-only"}},
  };
  return variants;
}

void MakeJob(int pages, const std::string& path) {
  RunMeasured({"/usr/bin/python3", XPSWM_JOB_MAKER, std::to_string(pages), path});
}

// The floor: unpack the package into a new folder and pack it again.
Measure RunFloor(const std::string& in, const std::string& out) {
  static const char kScript[] =
      "rm -f \"$2\" && d=$(mktemp -d) && unzip -q \"$1\" -d \"$d\" && (cd \"$d\" && zip -q -6 -r \"$2\" .);"
      " s=$?; rm -rf \"$d\"; exit $s";
  return RunMeasured({"/bin/sh", "-c", kScript, "floor", in, out});
}

Measure RunVariant(const std::string& program, const Variant& variant, const std::string& in,
                   const std::string& out) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), variant.options.begin(), variant.options.end());
  command.insert(command.end(), {in, out});
  return RunMeasured(command);
}

int Ratios(int pages, int runs, const std::string& program) {
  CTempDir dir;
  const std::string in = dir.Path("job.xps");
  MakeJob(pages, in);
  std::printf("job: %d pages, %ju bytes; %d pairs of runs, medians\n\n", pages,
              static_cast<uintmax_t>(std::filesystem::file_size(in)), runs);

  std::vector<Measure> floors;
  std::vector<std::vector<Measure>> runsOf(Variants().size());
  std::vector<std::vector<double>> cpuRatios(Variants().size()), wallRatios(Variants().size());
  for (int run = 0; run < runs; ++run) {
    for (size_t v = 0; v < Variants().size(); ++v) {
      const Measure floor = RunFloor(in, dir.Path("floor.xps"));
      const Measure measure = RunVariant(program, Variants()[v], in, dir.Path("out.xps"));
      floors.push_back(floor);
      runsOf[v].push_back(measure);
      cpuRatios[v].push_back(measure.cpuSeconds / floor.cpuSeconds);
      wallRatios[v].push_back(measure.seconds / floor.seconds);
    }
  }
  const Measure floor = MedianBySeconds(floors);
  std::printf("%-32s %8s %8s %10s %10s %9s\n", "run", "wall s", "cpu s", "cpu ratio", "wall ratio", "peak MiB");
  std::printf("%-32s %8.3f %8.3f %10s %10s %9.1f\n", "floor (unzip, zip -6 -r)", floor.seconds, floor.cpuSeconds,
              "1", "1", floor.peakKilobytes / 1024.0);
  for (size_t v = 0; v < Variants().size(); ++v) {
    const Measure median = MedianBySeconds(runsOf[v]);
    std::printf("%-32s %8.3f %8.3f %10.2f %10.2f %9.1f\n", Variants()[v].name, median.seconds, median.cpuSeconds,
                MedianOf(cpuRatios[v]), MedianOf(wallRatios[v]), median.peakKilobytes / 1024.0);
  }
  return 0;
}

int Memory(const std::vector<int>& sizes) {
  const Variant& watermark = Variants()[1];
  std::printf("peak memory of `xps-watermark %s`\n", watermark.name);
  long previousKilobytes = 0;
  int previousPages = 0;
  for (int pages : sizes) {
    CTempDir dir;
    MakeJob(pages, dir.Path("job.xps"));
    const Measure measure = RunVariant(XPSWM_COMMAND, watermark, dir.Path("job.xps"), dir.Path("out.xps"));
    std::printf("%6d pages: %8.1f MiB", pages, measure.peakKilobytes / 1024.0);
    if (previousPages) {
      std::printf("  (%.2f KiB a page more than at %d pages)",
                  static_cast<double>(measure.peakKilobytes - previousKilobytes) / (pages - previousPages),
                  previousPages);
    }
    std::printf("\n");
    std::fflush(stdout);
    previousKilobytes = measure.peakKilobytes;
    previousPages = pages;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--memory") {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000};
    return Memory(sizes);
  }
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  return Ratios(pages, runs, argc > 3 ? argv[3] : XPSWM_COMMAND);
}
