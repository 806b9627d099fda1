#pragma once

// Timing helpers shared by the benchmarks: CPU time of the whole process (every thread, so that a
// peer's worker threads count), medians of repeated runs, and latency percentiles.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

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

// Seconds of the monotonic clock.
inline double WallSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Starts `args` (looked up in PATH) with its standard streams on /dev/null; its process id, -1 when
// it could not start.
inline pid_t SpawnQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs `args` as SpawnQuietly starts them; true when it exited 0.
inline bool RunQuietly(const std::vector<std::string>& args) {
  const pid_t pid = SpawnQuietly(args);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The folder of the benchmarks' inputs: $TMPDIR, else /tmp.
inline std::string TempFolder() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Makes `path` by running `maker` (whose last argument it is) unless it exists from an earlier
// run, saying so with `what`; false when it could not be made.
inline bool MakeOnce(const std::string& path,
                     const std::vector<std::string>& maker,
                     const char* what) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0)
    return true;
  printf("making %s in %s\n", what, path.c_str());
  if (RunQuietly(maker))
    return true;
  fprintf(stderr, "%s could not make %s\n", maker[0].c_str(), what);
  return false;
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
