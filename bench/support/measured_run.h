#pragma once
// Whole-process measurements for the benchmarks: a command run as a child
// process, timed from outside, with the kernel's own accounting of its
// processor time and peak memory (its waited-for children included, so a
// shell pipeline counts as a whole).

#include <string>
#include <vector>

struct Measure {
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // user and system time: steadier on a busy machine
  long peakKilobytes = 0;
};

// Runs arguments (argv[0] a path) as a child process and measures it; a child
// that cannot be started or does not exit with status 0 ends the benchmark.
Measure RunMeasured(const std::vector<std::string>& arguments);

// The run of median wall-clock time.
Measure MedianBySeconds(std::vector<Measure> runs);

// The median of a list of ratios.
double MedianOf(std::vector<double> values);
