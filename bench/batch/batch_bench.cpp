// Times `xps-watermark --text DRAFT --output-dir DIR -j 2` on JOBS copies of
// a realistic print job (bench/job/make_job.py) against the same jobs run
// one after another, one xps-watermark command each, as a shell loop would.
// Each batch run is paired with a run of the loop right before it and the
// ratios are taken pair by pair, so a machine whose speed drifts still
// gives steady ratios.
//
//   batch_bench [JOBS] [PAGES] [RUNS] [PARALLEL]
//       JOBS jobs (default 8) of PAGES pages (default 200), RUNS pairs
//       (default 5), PARALLEL jobs at a time (default 2)
//
// The throughput ratio is the loop's wall time over the batch's: the goal on
// two processors is at least 1.8. The processor-time ratio shows what the
// batch costs beyond the jobs themselves (1 is nothing).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/measured_run.h"
#include "tests/host/support/test_package.h"

namespace {

int Run(int jobs, int pages, int runs, int parallel) {
  CTempDir dir;
  std::filesystem::create_directory(dir.Path("in"));
  std::filesystem::create_directory(dir.Path("out"));
  RunMeasured({"/usr/bin/python3", XPSWM_JOB_MAKER, std::to_string(pages), dir.Path("job.xps")});
  std::vector<std::string> inputs;
  for (int job = 1; job <= jobs; ++job) {
    inputs.push_back(dir.Path("in/job" + std::to_string(job) + ".xps"));
    std::filesystem::copy_file(dir.Path("job.xps"), inputs.back());
  }
  std::printf("%d jobs of %d pages (%ju bytes each), %d at a time; %d pairs of runs, medians\n\n", jobs, pages,
              static_cast<uintmax_t>(std::filesystem::file_size(dir.Path("job.xps"))), parallel, runs);

  // One command a job, one after another.
  static const char kLoop[] =
      "p=$1; o=$2; shift 2; for f; do \"$p\" --text DRAFT \"$f\" \"$o/${f##*/}\" || exit; done";
  std::vector<std::string> loop = {"/bin/sh", "-c", kLoop, "loop", XPSWM_COMMAND, dir.Path("out")};
  loop.insert(loop.end(), inputs.begin(), inputs.end());
  std::vector<std::string> batch = {XPSWM_COMMAND, "--text", "DRAFT", "-j", std::to_string(parallel),
                                    "--output-dir", dir.Path("out")};
  batch.insert(batch.end(), inputs.begin(), inputs.end());

  std::vector<Measure> loops, batches;
  std::vector<double> throughput, cpu;
  for (int run = 0; run < runs; ++run) {
    loops.push_back(RunMeasured(loop));
    batches.push_back(RunMeasured(batch));
    throughput.push_back(loops.back().seconds / batches.back().seconds);
    cpu.push_back(batches.back().cpuSeconds / loops.back().cpuSeconds);
  }
  const Measure one = MedianBySeconds(loops);
  const Measure many = MedianBySeconds(batches);
  std::printf("%-34s %8s %8s\n", "run", "wall s", "cpu s");
  std::printf("%-34s %8.3f %8.3f\n", "one command after another", one.seconds, one.cpuSeconds);
  std::printf("%-34s %8.3f %8.3f\n", ("--output-dir, -j " + std::to_string(parallel)).c_str(), many.seconds,
              many.cpuSeconds);
  std::printf("\nthroughput ratio (loop wall / batch wall): %.2f (goal on 2 processors: >= 1.8)\n",
              MedianOf(throughput));
  std::printf("processor time ratio (batch / loop):       %.2f\n", MedianOf(cpu));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int jobs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int parallel = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;
  return Run(jobs, pages, runs, parallel);
}
