/*
 * Runs the pane in a 400 by 400 window, reading back drawn pixels and recording the events it
 * sends. Each test first fixes the feature, so the result doesn't hang on the split test, then
 * shows a frame. That frame's paint also sets the picture and icon rectangles, which the later
 * checks and mouse calls rely on. Events pass through the shared handler list to the fixture's
 * log.
 */
#include "app/mainwindow/player/undock_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "gui/paint/paint_control_view.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

struct PaneEvent {
  uint32_t id;
  uint64_t x;
  uint64_t y;
  bool operator==(const PaneEvent&) const = default;
};

// Keeps the events in order of arrival, so a test can compare the whole list and also catch an
// extra one.
struct PaneEventLog : LInterWinMessageHandler {
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override {
    events.push_back({eventId, data1, data2});
  }
  std::vector<PaneEvent> events;
};

// Fills `frame` with a picture of one colour (B, G, R bytes) in BGRA.
void SolidFrame(VideoFrame& frame, int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  EXPECT_TRUE(
      frame.image.AllocateStore(LImageFormat::Make(kImageFormatBgra32, width, height), 0, 0, 0));
  uint8_t* pixels = frame.image.GetWritablePlane();
  const uint64_t stride = frame.image.GetFormat().rowStride;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are reached through the stride, which may be larger than 4 * width.
      uint8_t* p = pixels + y * stride + 4 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
    }
}

// The pane holds a pointer to the window, so it is declared after it and destroyed before it.
class UndockLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LCommandHandlerList::Install();
    window_.CreateNativeWindow(400, 400, appkit::kWindowStyleTitled, false, nullptr);
    // The expected icon rectangle follows from this width: a margin of 4 pixels and a side of 18.
    window_.charWidthPixels = 7;
    // The view's id, 1016, must be the one the pane attaches to below.
    LWindow::CreatePaintControlView(&window_, 1016, 0, 0, 400, 400, {});
    window_.Show(0, true);
    events_.Register(&window_, 1);
    pane_.Enable();
    pane_.Attach(&window_, 1016);
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    pane_.Detach();
    window_.Destroy();
    LCommandHandlerList::Shared().ClearForTesting();
    runloop::Main().RunUntilIdle();
  }
  // Returns red first, while SolidFrame takes blue first: a frame made with 0, 0, 200 reads back
  // as {200, 0, 0, 255}.
  gfx::Rgba8 Pixel(int x, int y) { return window_.window->RenderContent().PixelAt(x, y); }
  // A failed ASSERT_TRUE leaves only this helper, and the calling test goes on. The content is
  // rendered at the end for the sake of the paint, which brings the rectangles up to date.
  void ShowFrame(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    VideoFrame frame;
    SolidFrame(frame, width, height, b, g, r);
    ASSERT_TRUE(pane_.PresentFrame(frame.image));
    pane_.RedrawRefit();
    (void)window_.window->RenderContent();
  }

  RecordingWindow window_;
  PaneEventLog events_;
  UndockLinkControl pane_;
};

TEST_F(UndockLinkTest, AFrameIsFittedKeepingItsShapeWithBlackAround) {
  const ScopedRestore off = UndockLinkControl::SetFeatureForTesting(false);
  ShowFrame(640, 480, 0, 0, 200);
  const int32_t* picture = pane_.PictureRect();
  // The scale is 400 / 640 = 0.625, so the height becomes 300 and (400 - 300) / 2 = 50 rows stay
  // black above and below.
  EXPECT_EQ(std::vector<int32_t>(picture, picture + 4), (std::vector<int32_t>{0, 50, 400, 350}));
  const gfx::Rgba8 black{0, 0, 0, 255};
  const gfx::Rgba8 red{200, 0, 0, 255};
  EXPECT_EQ(Pixel(200, 25), black);
  EXPECT_EQ(Pixel(10, 49), black);
  EXPECT_EQ(Pixel(10, 50), red);
  EXPECT_EQ(Pixel(200, 200), red);
  EXPECT_EQ(Pixel(399, 349), red);
  // The bottom edge is exclusive: row 349 still belongs to the picture, row 350 is black.
  EXPECT_EQ(Pixel(390, 350), black);
  EXPECT_EQ(Pixel(200, 399), black);

  // A tall frame: bars left and right; the same size: the whole control.
  ShowFrame(100, 400, 200, 0, 0);
  // The pointer refers to the pane's own array, so it shows the new fit: (400 - 100) / 2 = 150
  // columns on either side.
  EXPECT_EQ(std::vector<int32_t>(picture, picture + 4), (std::vector<int32_t>{150, 0, 250, 400}));
  EXPECT_EQ(Pixel(149, 200), black);
  EXPECT_EQ(Pixel(150, 200), (gfx::Rgba8{0, 0, 200, 255}));
  ShowFrame(400, 400, 0, 200, 0);
  EXPECT_EQ(std::vector<int32_t>(picture, picture + 4), (std::vector<int32_t>{0, 0, 400, 400}));
  EXPECT_EQ(Pixel(0, 0), (gfx::Rgba8{0, 200, 0, 255}));
}

TEST_F(UndockLinkTest, WithoutTheFeatureOnlyADoubleClickAsksForUndocking) {
  const ScopedRestore off = UndockLinkControl::SetFeatureForTesting(false);
  ShowFrame(400, 400, 0, 200, 0);
  EXPECT_EQ(Pixel(387, 13), (gfx::Rgba8{0, 200, 0, 255}));  // no icon drawn
  // This point is the middle of the place the icon takes when the feature is on.
  pane_.OnMouseMove(387, 13);
  EXPECT_FALSE(pane_.IsHovered());
  pane_.OnLButtonDown(387, 13);
  pane_.OnRButtonUp(387, 13);
  EXPECT_TRUE(events_.events.empty());
  pane_.OnLButtonDblClk(20, 300);
  EXPECT_EQ(events_.events, (std::vector<PaneEvent>{{18, 0, 0}}));
}

TEST_F(UndockLinkTest, WithTheFeatureTheIconUndocksAndTheRightButtonAsksForTheMenu) {
  const ScopedRestore on = UndockLinkControl::SetFeatureForTesting(true);
  ShowFrame(400, 400, 0, 200, 0);
  const int32_t* icon = pane_.IconRect();
  EXPECT_EQ(std::vector<int32_t>(icon, icon + 4), (std::vector<int32_t>{378, 4, 396, 22}));
  // Only a difference is checked, because the colour depends on whether the picture resource
  // loaded or the plain shapes were drawn.
  EXPECT_NE(Pixel(390, 9), (gfx::Rgba8{0, 200, 0, 255}));  // something is drawn there
  EXPECT_EQ(Pixel(370, 9), (gfx::Rgba8{0, 200, 0, 255}));

  // Moving about inside shows the label once; leaving and coming back shows it again.
  pane_.OnMouseMove(380, 10);
  pane_.OnMouseMove(390, 12);
  pane_.OnMouseMove(385, 20);
  EXPECT_TRUE(pane_.IsHovered());
  EXPECT_EQ(pane_.LabelShowCount(), 1);
  pane_.OnMouseMove(300, 100);
  EXPECT_FALSE(pane_.IsHovered());
  pane_.OnMouseMove(380, 10);
  EXPECT_EQ(pane_.LabelShowCount(), 2);
  pane_.OnMouseLeave();
  EXPECT_FALSE(pane_.IsHovered());

  pane_.OnLButtonDown(300, 100);  // outside the icon
  pane_.OnLButtonDown(390, 10);
  pane_.OnRButtonUp(120, 130);
  // The press outside the icon adds nothing. The undock event carries zeros, while the menu event
  // carries its point, which may lie anywhere in the pane.
  EXPECT_EQ(events_.events, (std::vector<PaneEvent>{{18, 0, 0}, {19, 120, 130}}));
}

}  // namespace
