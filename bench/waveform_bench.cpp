// The player window's waveform: the update thread's peak computation of 2048 columns over two
// seconds of 48 kHz stereo (the work of one pass), and the paint of those 2048 columns into a
// 2048 x 200 picture. Reports the time per pass and per paint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/playerwindow/threaded_scroll_display.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/window.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr int kColumns = 2048;
constexpr int kHeight = 200;
constexpr int64_t kSpan = 2 * kRate;

// Two seconds (and a little more) of a 440 Hz stereo tone held in memory.
class ToneSource : public LSoundSourceBase {
 public:
  ToneSource() : LSoundSourceBase(kRate, 2, 1.0f), samples_(static_cast<size_t>(kLength) * 2) {
    for (int64_t f = 0; f < kLength; ++f) {
      const float v = 0.8f * static_cast<float>(std::sin(2 * M_PI * 440.0 * f / kRate));
      samples_[2 * f] = v;
      samples_[2 * f + 1] = -v;
    }
  }
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position_) {
      const bool in = position_ >= 0 && position_ < kLength;
      out[2 * i] = in ? samples_[2 * position_] : 0.0f;
      out[2 * i + 1] = in ? samples_[2 * position_ + 1] : 0.0f;
    }
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return kLength; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  static constexpr int64_t kLength = kSpan + kRate / 2;
  std::vector<float> samples_;
  int64_t position_ = 0;
};

void BM_WaveformPass(benchmark::State& state) {
  LSoundSource sound = MakeSource<ToneSource>();
  std::vector<float> readBuffer(ThreadedScrollDisplay::kReadFrames * 2);
  std::vector<uint8_t> peaks(kColumns);
  const double perColumn = static_cast<double>(kSpan) / kColumns;
  for (auto _ : state) {
    const bool done = ComputeWaveformPeaks(*sound, 1000, perColumn, kColumns, readBuffer,
                                           peaks.data(), [] { return false; });
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(peaks.data());
  }
}
BENCHMARK(BM_WaveformPass)->Unit(benchmark::kMillisecond);

// The paint of a display whose thread computed the columns, in a headless window.
void BM_WaveformPaint(benchmark::State& state) {
  LWindow window;
  window.CreateNativeWindow(kColumns + 20, kHeight + 20, appkit::kWindowStyleTitled, false,
                            nullptr);
  window.Show(2, true);
  LWindow::CreatePaintControlView(&window, 105, 10, 10, kColumns, kHeight,
                                  LPaintControlViewOptions{});
  ThreadedScrollDisplay display;
  display.Attach(&window, 105);
  display.SetSource(MakeSource<ToneSource>());
  display.SetRange(kRate, 0, kSpan);
  while (display.CommittedSpan() != kSpan)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  gfx::Image picture = gfx::Image::Create(kColumns, kHeight);
  gfx::Canvas canvas(picture);
  for (auto _ : state) {
    LPaintContext context;
    context.cg = &canvas;
    context.rect = gfx::Rect(0, 0, kColumns, kHeight);
    display.Paint(context);
  }
  display.StopThread();
  display.Detach();
  window.Destroy();
  runloop::Main().RunUntilIdle();
}
BENCHMARK(BM_WaveformPaint)->Unit(benchmark::kMillisecond);

}  // namespace
