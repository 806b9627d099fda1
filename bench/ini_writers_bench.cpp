// Several processes writing keys to one INI file at once, each write a locked rewrite of the file:
// the total rate of writes, and the share of the slowest writer (its writes against the mean), so
// that a writer starved by the others shows as a share far below 1. Each run gives every writer the
// same span of time. Then reading one key of each of many records, as a list of dictations is
// filled: the time per read must stay flat as the records grow from 500 to 4000 (the process keeps
// every record it read, and a read that searched them all made the fill quadratic).
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"

namespace {

constexpr int kSpanMs = 2000;

// Writes to `path` until `spanMs` have passed; returns the count of writes.
int WriteFor(const std::string& path, int writer, int spanMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(spanMs);
  int writes = 0;
  const std::string key = "writer" + std::to_string(writer);
  while (std::chrono::steady_clock::now() < end) {
    IniFile::WriteString(path.c_str(), "Writers", key.c_str(), std::to_string(writes).c_str());
    ++writes;
  }
  return writes;
}

void BM_IniWriters(benchmark::State& state) {
  const int writers = int(state.range(0));
  char folder[] = "/tmp/ini_writers_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/shared.ini";
  int64_t total = 0;
  double slowestShare = 1.0;
  for (auto _ : state) {
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int w = 0; w < writers; ++w) {
      int fds[2];
      if (pipe(fds) != 0)
        break;
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        const int writes = WriteFor(path, w, kSpanMs);
        const ssize_t sent = write(fds[1], &writes, sizeof writes);
        _exit(sent == sizeof writes ? 0 : 1);
      }
      close(fds[1]);
      pids.push_back(pid);
      pipes.push_back(fds[0]);
    }
    std::vector<int> counts;
    for (size_t i = 0; i < pids.size(); ++i) {
      int writes = 0;
      if (read(pipes[i], &writes, sizeof writes) == sizeof writes)
        counts.push_back(writes);
      close(pipes[i]);
      waitpid(pids[i], nullptr, 0);
    }
    int64_t sum = 0;
    int least = counts.empty() ? 0 : counts[0];
    for (int count : counts) {
      sum += count;
      least = count < least ? count : least;
    }
    total += sum;
    const double mean = counts.empty() ? 0 : double(sum) / double(counts.size());
    const double share = mean > 0 ? double(least) / mean : 0;
    slowestShare = share < slowestShare ? share : slowestShare;
  }
  state.SetItemsProcessed(total);
  state.counters["slowest_writer_share"] = slowestShare;
  state.counters["writes_per_writer_per_s"] = benchmark::Counter(
      double(total) / double(writers) / (double(kSpanMs) / 1000.0) / double(state.iterations()));
  unlink(path.c_str());
  const std::string lock = std::string(folder) + "/shared.lck";
  unlink(lock.c_str());
  rmdir(folder);
}

BENCHMARK(BM_IniWriters)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Reads the "name" of each of `records` files once per iteration (each made once in a fresh
// folder).
void BM_IniReadsAcrossRecords(benchmark::State& state) {
  const int records = int(state.range(0));
  char folder[] = "/tmp/ini_records_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<std::string> paths;
  for (int i = 0; i < records; ++i) {
    paths.push_back(std::string(folder) + "/" + std::to_string(10000000 + i) + ".dat");
    if (FILE* file = std::fopen(paths.back().c_str(), "w")) {
      std::fprintf(file, "[file]\r\nname=record %d\r\n", i);
      std::fclose(file);
    }
  }
  char value[IniFile::kValueSize];
  for (auto _ : state) {
    for (const std::string& path : paths) {
      IniFile::GetString(path.c_str(), "file", "name", "", value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
  for (const std::string& path : paths)
    unlink(path.c_str());
  rmdir(folder);
}

BENCHMARK(BM_IniReadsAcrossRecords)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
