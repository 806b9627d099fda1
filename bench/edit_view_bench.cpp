// The edit view with 100 KB of notes: replacing the whole text (laid out and sized at once), the
// wrapped line count of a fresh layout at a new width, and making all of it bold (each font run
// converted and laid out again). Reports milliseconds per operation.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/edit/edit_view.h"

namespace {

// 100 KB of 80-character lines of words.
std::string Notes() {
  const std::string line =
      "The typist checks every dictation twice and marks the unclear words in grey.\n";
  std::string text;
  while (text.size() + line.size() <= 100 * 1024)
    text += line;
  return text;
}

std::shared_ptr<LCocoaEditViewImpl> MakeView() {
  LEditFlags flags;
  flags.richText = true;
  flags.vertScroll = true;
  return std::make_shared<LCocoaEditViewImpl>(gfx::Rect(0, 0, 400, 300), nullptr, flags);
}

void BM_SetText100KB(benchmark::State& state) {
  const std::string text = Notes();
  auto view = MakeView();
  for (auto _ : state) {
    view->setText(text.c_str());
    benchmark::DoNotOptimize(view->Frame().Height());
  }
}
BENCHMARK(BM_SetText100KB)->Unit(benchmark::kMillisecond);

void BM_WrappedLineCount100KB(benchmark::State& state) {
  auto view = MakeView();
  view->setText(Notes().c_str());
  double width = 300;
  for (auto _ : state) {
    width = width == 300 ? 301 : 300;  // a new width lays everything out again
    view->SetFrameSize(gfx::Size{width, view->Frame().Height()});
    benchmark::DoNotOptimize(view->getNumberOfLinesWrappedText());
  }
}
BENCHMARK(BM_WrappedLineCount100KB)->Unit(benchmark::kMillisecond);

void BM_BoldToggle100KB(benchmark::State& state) {
  auto view = MakeView();
  view->setText(Notes().c_str());
  const appkit::TextRange16 all{0, view->Storage().Length()};
  bool bold = false;
  for (auto _ : state) {
    bold = !bold;
    view->formatting().setBold(bold, all);
  }
}
BENCHMARK(BM_BoldToggle100KB)->Unit(benchmark::kMillisecond);

}  // namespace
