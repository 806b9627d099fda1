// Arranging a dialog page on every live-resize step: a 40-row page (labelled pairs that stack
// when narrow, a wrapping-free control column and the button row) arranged at 1000 widths from
// 200 to 1199 pixels. Reports microseconds per arrange.
#include <benchmark/benchmark.h>

#include "gui/layout/layout_builders.h"
#include "gui/window/window.h"

namespace {

void BuildPage(LWindow& window) {
  LGUILayoutTable& table = window.layout;
  for (int row = 0; row < 40; ++row) {
    LGUILayoutGeometry label, field;
    label.width = 80;
    label.height = 17;
    label.hweight = 0;
    field.width = 160;
    field.height = 21;
    table.BeginRow();
    table.AddCell(CreateLabeledPair(&window, 100 + 2 * row, label, 101 + 2 * row, field, 0.3));
    table.EndRow();
  }
  BuildButtonRow(&table, true, true, true, 0, -1, -1, -1);
}

void BM_ArrangeFortyRowPage(benchmark::State& state) {
  LWindow window;
  window.charWidthPixels = 8;
  window.charHeightPixels = 16;
  BuildPage(window);
  int64_t arranges = 0;
  for (auto _ : state) {
    for (int width = 200; width < 1200; ++width) {
      window.ArrangeControls(0, 0, width, 1200);
      ++arranges;
    }
  }
  state.counters["us_per_arrange"] =
      benchmark::Counter(static_cast<double>(arranges) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArrangeFortyRowPage)->Unit(benchmark::kMillisecond);

}  // namespace
