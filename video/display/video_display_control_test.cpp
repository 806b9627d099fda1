#include "video/display/video_display_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "gui/paint/paint_control_view.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/image_buffers_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;

// The BGRA bytes of pixel (x, y) of a format-0 picture.
std::vector<uint8_t> PixelAt(const LImageBuffer& picture, int x, int y) {
  const uint8_t* at = picture.GetPlane() + uint64_t(y) * picture.GetFormat().rowStride + 4 * x;
  return std::vector<uint8_t>(at, at + 4);
}

// The video pane draws every YUV frame as the image library's conversion table converts it: the
// same size gives the converted picture itself, a larger one repeats its pixels by nearest
// sampling, and a picture the table cannot turn into BGRA is not drawn.
TEST(VideoDisplayControlTest, YuvFramesAreDrawnThroughTheConversionTable) {
  std::mt19937 random(7);
  for (int32_t id : {kImageFormatYuv420, kImageFormatYuvj420, kImageFormatYuyv422}) {
    LImageBuffer frame;
    ASSERT_TRUE(AllocateForTesting(frame, id, 6, 4, 16)) << id;
    FillStoreRandom(frame, random);
    LImageBuffer converted;
    ASSERT_TRUE(converted.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 6, 4), 0, 0, 0));
    ASSERT_TRUE(converted.ConvertFrom(frame)) << id;

    LImageBuffer same;
    ASSERT_TRUE(ScaleVideoPicture(frame, 6, 4, &same)) << id;
    EXPECT_EQ(kImageFormatBgra32, same.GetFormat().formatId);
    EXPECT_EQ(PlaneRowBytes(converted, ImagePlane::kMain, 24),
              PlaneRowBytes(same, ImagePlane::kMain, 24))
        << id;

    LImageBuffer doubled;
    ASSERT_TRUE(ScaleVideoPicture(frame, 12, 8, &doubled)) << id;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(PixelAt(converted, x / 2, y / 2), PixelAt(doubled, x, y)) << id << " " << x;
  }
  // NV12 converts only into planar 4:2:0: it has no way into BGRA.
  LImageBuffer twoPlane;
  ASSERT_TRUE(AllocateForTesting(twoPlane, kImageFormatNv12, 4, 4));
  LImageBuffer none;
  EXPECT_FALSE(ScaleVideoPicture(twoPlane, 4, 4, &none));
}

// A frame of the decoder's 4:2:0 is drawn in the pane as converting it whole and scaling it to
// the picture would draw it, though the pane converts only the pixels it shows: in a pane that has
// not painted yet, in one that has, and in the same pane made narrower, where the picture is
// fitted again from the decoded frame rather than from the smaller picture made for the old size.
TEST(VideoDisplayControlTest, APlanarFrameIsDrawnAsItsWholeConversionScaledToThePicture) {
  constexpr int kPaneId = 1016;
  LCommandHandlerList::Install();
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(400, 400, appkit::kWindowStyleTitled, false, nullptr);
  LWindow::CreatePaintControlView(&window, kPaneId, 0, 0, 400, 400, {});
  window.Show(0, true);
  TVVideoDisplayControl pane;
  pane.Enable();
  pane.Attach(&window, kPaneId);
  runloop::Main().RunUntilIdle();

  std::mt19937 random(17);
  LImageBuffer frame;
  ASSERT_TRUE(AllocateForTesting(frame, kImageFormatYuv420, 1280, 720, 32));
  FillStoreRandom(frame, random);
  // Whether the pane shows, pixel for pixel, the whole conversion scaled to its picture.
  auto drawsTheWholeConversion = [&](int paneWidth, int paneHeight) {
    const int32_t* rect = pane.PictureRect();
    EXPECT_EQ(rect[2] - rect[0], paneWidth);
    EXPECT_EQ((rect[3] - rect[1]) * 1280 / 720, paneWidth);
    LImageBuffer expected;
    if (!ScaleVideoPicture(frame, rect[2] - rect[0], rect[3] - rect[1], &expected))
      return false;
    const gfx::Image shown = window.window->RenderContent();
    for (int y = rect[1]; y < rect[3]; y += 7)
      for (int x = rect[0]; x < rect[2]; x += 3) {
        const std::vector<uint8_t> want = PixelAt(expected, x - rect[0], y - rect[1]);
        const gfx::Rgba8 got = shown.PixelAt(x, y);
        if (got.b != want[0] || got.g != want[1] || got.r != want[2]) {
          ADD_FAILURE() << "pixel " << x << "," << y << " of a " << paneWidth << "x" << paneHeight
                        << " pane";
          return false;
        }
      }
    return true;
  };
  for (int presentation = 0; presentation < 2; ++presentation) {
    LImageBuffer handed;
    ASSERT_TRUE(handed.CopyFrom(frame));
    ASSERT_TRUE(pane.PresentFrame(handed));
    runloop::Main().RunUntilIdle();
    EXPECT_TRUE(drawsTheWholeConversion(400, 400)) << "presentation " << presentation;
  }
  pane.GetBoundView()->SetFrameSize({240, 400});
  pane.RedrawRefit();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(drawsTheWholeConversion(240, 400));

  pane.Detach();
  window.Destroy();
  LCommandHandlerList::Shared().ClearForTesting();
  runloop::Main().RunUntilIdle();
}

}  // namespace
