// An outline view of 5000 rows (a list, as every list view is: no row has children): the
// deferred reload that keeps the selection (refresh), a sort by the first column with a quarter
// of the rows selected (the same rows stay selected), a reload that selects 2500 given rows
// again, and looking every row up by number. Reports milliseconds per operation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gui/outline/outline_view_impl.h"
#include "gui/outline/outline_view_manager.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/outline_rows_for_testing.h"

namespace {

constexpr int kRows = 5000;

using tarvel::test::OutlineWindow;

// 5000 rows named in a scrambled order, so that a sort moves them.
std::unique_ptr<OutlineWindow> FilledOutline() {
  auto w = std::make_unique<OutlineWindow>(std::vector<std::string>{"name", "size"});
  w->view->setSortableHeader(true);
  w->view->SetAllowsMultipleSelection(true);
  for (int i = 0; i < kRows; ++i)
    w->manager->Add("Dictation " + std::to_string((i * 7919) % kRows));
  w->view->ReloadData();
  return w;
}

void BM_Refresh5000(benchmark::State& state) {
  auto w = FilledOutline();
  w->view->SelectRowIndexes({10, 2000, 4999}, false);
  for (auto _ : state) {
    w->manager->queueReloadAndRestoreSelections(std::nullopt);
    w->manager->ReloadAndRestoreSelectionsNow(true);
  }
}
BENCHMARK(BM_Refresh5000)->Unit(benchmark::kMillisecond);

void BM_Sort5000KeepingTheSelection(benchmark::State& state) {
  auto w = FilledOutline();
  appkit::IndexSet quarter;
  for (int row = 0; row < kRows; row += 4)
    quarter.insert(row);
  w->view->SelectRowIndexes(quarter, false);
  bool ascending = true;
  for (auto _ : state) {
    ascending = !ascending;
    w->view->SetSortDescriptors({appkit::SortDescriptor("name", ascending)});
  }
  benchmark::DoNotOptimize(w->view->NumberOfSelectedRows());
}
BENCHMARK(BM_Sort5000KeepingTheSelection)->Unit(benchmark::kMillisecond);

void BM_Reselect2500Of5000(benchmark::State& state) {
  auto w = FilledOutline();
  LCocoaOutlineViewManager::NodeArray half;
  for (int row = 0; row < kRows; row += 2)
    half.push_back(w->manager->treeNodeOfRow(row, nullptr)->shared_from_this());
  for (auto _ : state) {
    w->view->DeselectAll();
    w->manager->reloadAndRestoreGivenSelections(half);
  }
  benchmark::DoNotOptimize(w->view->NumberOfSelectedRows());
}
BENCHMARK(BM_Reselect2500Of5000)->Unit(benchmark::kMillisecond);

void BM_LookUpEveryRowOf5000(benchmark::State& state) {
  auto w = FilledOutline();
  for (auto _ : state)
    for (int row = 0; row < kRows; ++row)
      benchmark::DoNotOptimize(w->manager->treeNodeOfRow(row, nullptr));
}
BENCHMARK(BM_LookUpEveryRowOf5000)->Unit(benchmark::kMillisecond);

}  // namespace
