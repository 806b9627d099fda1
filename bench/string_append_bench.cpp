// Appending to a long string: Append and AppendFormat of an 11-character line, N times over, on
// one string. Both grow geometrically, so the time per append stays flat as N grows (compare the
// per-item times of the runs); std::string's append is the peer.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/long_string.h"

namespace {

void BM_LongStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    LLongString text;
    for (int64_t i = 0; i < state.range(0); ++i)
      text.Append("line 00000\n");
    benchmark::DoNotOptimize(text.data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LongStringAppendFormat(benchmark::State& state) {
  for (auto _ : state) {
    LLongString text;
    for (int64_t i = 0; i < state.range(0); ++i)
      text.AppendFormat("line %05d\n", int(i % 100000));
    benchmark::DoNotOptimize(text.data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
      text.append("line 00000\n");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LongStringAppend)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_LongStringAppendFormat)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_StdStringAppend)->RangeMultiplier(10)->Range(1000, 1000000);

}  // namespace
