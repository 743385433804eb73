// Times xps-watermark passing a generated package of 1,000 pages through
// the watermark module, against a plain unzip-and-rezip of the same package
// (every item decompressed and compressed again with libzip), both run as
// child processes in the same run. Reports the times, their ratio and the
// peak memory of each.
//
//   host_passthrough_bench [PAGES] [RUNS] [MODULE]
//                                              (default 1000 pages, 3 runs, the watermark module)
//   host_passthrough_bench --make PAGES OUT    (the package, made by the above)
//   host_passthrough_bench --rezip IN OUT      (the baseline, run by the above)
//
// The package is made by a child process too: the peak memory the kernel
// reports for a child includes what its parent had mapped when it was
// started, so the parent stays small.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/measured_run.h"
#include "tests/host/support/test_package.h"

namespace {

// The baseline: every item read whole and written again, deflated.
int Rezip(const char* in, const char* out) {
  int error = 0;
  zip_t* source = zip_open(in, ZIP_RDONLY, &error);
  zip_t* target = zip_open(out, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!source || !target) return 1;
  const zip_int64_t count = zip_get_num_entries(source, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(source, static_cast<zip_uint64_t>(i), 0, &stat);
    void* bytes = std::malloc(stat.size ? stat.size : 1);
    zip_file_t* file = zip_fopen_index(source, static_cast<zip_uint64_t>(i), 0);
    if (!bytes || !file || zip_fread(file, bytes, stat.size) != static_cast<zip_int64_t>(stat.size)) return 1;
    zip_fclose(file);
    zip_source_t* copy = zip_source_buffer(target, bytes, stat.size, 1);
    if (zip_file_add(target, stat.name, copy, 0) < 0) return 1;
  }
  if (zip_close(target) != 0) return 1;
  zip_discard(source);
  return 0;
}

// The package: ten documents with a tenth of the pages each, every page
// with a print ticket of its own.
int Make(int pages, const char* out) {
  XpsShape shape;
  shape.documents = 10;
  shape.pagesPerDocument = std::max(1, pages / shape.documents);
  shape.pageTickets = true;
  WriteZip(out, MakeXpsEntries(shape));
  std::printf("package: %d pages, %zu bytes\n", shape.documents * shape.pagesPerDocument, ReadFile(out).size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--rezip") return Rezip(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--make") return Make(std::atoi(argv[2]), argv[3]);
  const std::string pages = argc > 1 ? argv[1] : "1000";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::string> command = {XPSWM_COMMAND};
  if (argc > 3) command.insert(command.end(), {"--filter", argv[3]});
  command.insert(command.end(), {"", ""});

  CTempDir dir;
  std::fflush(stdout);
  RunMeasured({"/proc/self/exe", "--make", pages, dir.Path("in.xps")});

  std::vector<Measure> passes, rezips;
  for (int run = 0; run < runs; ++run) {
    command[command.size() - 2] = dir.Path("in.xps");
    command.back() = dir.Path("pass.xps");
    passes.push_back(RunMeasured(command));
    rezips.push_back(RunMeasured({"/proc/self/exe", "--rezip", dir.Path("in.xps"), dir.Path("rezip.xps")}));
  }
  const Measure pass = MedianBySeconds(passes);
  const Measure rezip = MedianBySeconds(rezips);
  std::printf("                   wall       cpu      peak memory\n");
  std::printf("pass-through     %7.3f s  %7.3f s  %7.1f MiB\n", pass.seconds, pass.cpuSeconds,
              pass.peakKilobytes / 1024.0);
  std::printf("unzip and rezip  %7.3f s  %7.3f s  %7.1f MiB\n", rezip.seconds, rezip.cpuSeconds,
              rezip.peakKilobytes / 1024.0);
  std::printf("ratio (pass-through / rezip): wall %.2f, cpu %.2f (median of %d runs)\n", pass.seconds / rezip.seconds,
              pass.cpuSeconds / rezip.cpuSeconds, runs);
  return 0;
}
