#pragma once

// Timing helpers shared by the benchmarks: CPU time of the whole process (every thread, so that a
// peer's worker threads count), medians of repeated runs, and latency percentiles.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Runs of each measurement; the median is reported.
inline constexpr int kRuns = 5;

// CPU seconds used so far by all threads of this process.
inline double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds used so far by the calling thread.
inline double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The median over kRuns calls of `run` of the process CPU seconds each call took.
template <typename Run>
double MedianCpuSeconds(Run&& run) {
  std::vector<double> seconds;
  for (int i = 0; i < kRuns; ++i) {
    const double start = ProcessCpuSeconds();
    run();
    seconds.push_back(ProcessCpuSeconds() - start);
  }
  return Median(seconds);
}

// The value below which `fraction` of `values` lie (nearest rank).
inline double Percentile(std::vector<double> values, double fraction) {
  if (values.empty())
    return 0.0;
  std::sort(values.begin(), values.end());
  const size_t rank = std::min(values.size() - 1, size_t(double(values.size()) * fraction));
  return values[rank];
}

// Waits for child `pid`; returns the CPU seconds it used (user + system), -1 when it failed.
inline double WaitChildCpuSeconds(pid_t pid) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Parses the command line, runs every registered benchmark through `reporter` and shuts the
// library down; false when the command line held arguments it does not know.
inline bool RunRegisteredBenchmarks(int* argc,
                                    char** argv,
                                    benchmark::BenchmarkReporter* reporter) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv))
    return false;
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return true;
}

// Prints the runs as usual and keeps the median of each repeated benchmark, by the name it was
// registered under, for a table after the runs.
class MedianRunsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
          run.aggregate_name == "median")
        medians.insert_or_assign(run.run_name.function_name, run);
    }
  }
  std::map<std::string, Run> medians;
};

}  // namespace bench
