// A list view of two columns: 10000 rows added in one event (they must cost one reload of the
// view, reported as the "reloads" counter; any other count fails the run), and the 10000 rows
// sorted naturally (no sorter: case ignored, digit runs by value) by the first column, turning
// the direction each time. Reports milliseconds per operation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/list_view_window_for_testing.h"

namespace {

constexpr int kRows = 10000;

using tarvel::test::ListViewWindow;

std::unique_ptr<ListViewWindow> EmptyList() {
  return std::make_unique<ListViewWindow>(std::vector<std::string>{"Name", "Length"});
}

// Row i's name: its number scrambled, in mixed letter case, so that a sort moves every row and
// compares case-insensitively and by value.
std::string RowName(int i) {
  return std::string(i % 2 ? "dictation " : "Dictation ") + std::to_string((i * 7919) % kRows);
}

void BM_Add10000RowsInOneEvent(benchmark::State& state) {
  int reloads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = EmptyList();
    const int before = w->view->reloads;
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) {
      const std::string name = RowName(i);
      const char* texts[] = {name.c_str(), "01:00"};
      w->manager->addRow(texts, 2, "", false, false);
    }
    runloop::Main().RunUntilIdle();  // the event ends: the queued reload runs
    state.PauseTiming();
    reloads = w->view->reloads - before;
    if (reloads != 1 || w->view->NumberOfRows() != kRows)
      state.SkipWithError("10000 adds did not cost exactly one reload");
    w.reset();
    state.ResumeTiming();
  }
  state.counters["reloads"] = reloads;
}
BENCHMARK(BM_Add10000RowsInOneEvent)->Unit(benchmark::kMillisecond);

void BM_Sort10000RowsNaturally(benchmark::State& state) {
  auto w = EmptyList();
  w->view->setSortableHeader(true);
  for (int i = 0; i < kRows; ++i)
    w->manager->addRow(RowName(i).c_str(), "", false, false);
  runloop::Main().RunUntilIdle();
  bool ascending = false;
  for (auto _ : state) {
    ascending = !ascending;
    w->manager->sortRowsUsingColumn(0, ascending);
  }
  benchmark::DoNotOptimize(w->view->NumberOfRows());
}
BENCHMARK(BM_Sort10000RowsNaturally)->Unit(benchmark::kMillisecond);

}  // namespace
