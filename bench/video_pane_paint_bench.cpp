// The video pane's road for one frame: a 1280 x 720 BGRA frame shown in a 1440 x 900 pane with the
// undock icon, the picture and the black bands composed off screen in a back buffer and the back
// buffer drawn into the window (a headless window, whose whole content is painted per pass); and
// the same frame bound to a paint context to be drawn into (a rectangle filled, then released).
// Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/mainwindow/player/undock_link.h"
#include "gui/commands/message_handlers.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/window.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "video/source/video_frame.h"

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr int kPaneWidth = 1440;
constexpr int kPaneHeight = 900;
constexpr int kPaneId = 1016;

// A frame of diagonal colour bands, opaque.
void FillFrame(LImageBuffer& image) {
  uint8_t* pixels = image.GetWritablePlane();
  const uint64_t stride = image.GetFormat().rowStride;
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      uint8_t* p = pixels + y * stride + 4 * x;
      p[0] = static_cast<uint8_t>(x + y);
      p[1] = static_cast<uint8_t>(x - y);
      p[2] = static_cast<uint8_t>(2 * x);
      p[3] = 255;
    }
}

void BM_VideoPaneFrame(benchmark::State& state) {
  LCommandHandlerList::Install();
  LWindow window;
  window.CreateNativeWindow(kPaneWidth, kPaneHeight, appkit::kWindowStyleTitled, false, nullptr);
  LWindow::CreatePaintControlView(&window, kPaneId, 0, 0, kPaneWidth, kPaneHeight, {});
  window.Show(0, true);
  UndockLinkControl pane;
  pane.Enable();
  pane.Attach(&window, kPaneId);
  VideoFrame frame;
  if (!frame.image.AllocateStore(LImageFormat::Make(kImageFormatBgra32, kFrameWidth, kFrameHeight),
                                 0, 0, 0)) {
    state.SkipWithError("no frame memory");
    return;
  }
  FillFrame(frame.image);
  if (!pane.PresentFrame(frame.image)) {
    state.SkipWithError("the pane took no frame");
    return;
  }
  pane.RedrawRefit();
  (void)window.window->RenderContent();
  for (auto _ : state) {
    pane.Redraw();
    benchmark::DoNotOptimize(window.window->RenderContent().Width());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  pane.Detach();
  window.Destroy();
  LCommandHandlerList::Shared().ClearForTesting();
  runloop::Main().RunUntilIdle();
}
BENCHMARK(BM_VideoPaneFrame)->Unit(benchmark::kMillisecond);

void BM_BindFrame(benchmark::State& state) {
  LImageBuffer image;
  if (!image.AllocateStore(LImageFormat::Make(kImageFormatBgra32, kFrameWidth, kFrameHeight), 0, 0,
                           0)) {
    state.SkipWithError("no frame memory");
    return;
  }
  FillFrame(image);
  LPaintContext context;
  for (auto _ : state) {
    context.BindImage(&image);
    context.FillRect(16, 16, 48, 48, LGuiColorAlpha::FromBytes(0, 0, 0, 160));
    context.ReleaseImage();
  }
  benchmark::DoNotOptimize(image.GetPlane());
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BindFrame)->Unit(benchmark::kMillisecond);

}  // namespace
