/*
 * Tests the drawn controls in two ways. The gradient, frame and time display are painted into
 * small pictures whose pixels are then read back. The info bar and splitter run against a real
 * titled window, which the fixture creates and destroys around each test, because they look up
 * their control views by id. The splitter test also reads the shared mouse capture and the current
 * cursor.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/drawn/drawn_frames.h"
#include "gui/drawn/info_bar.h"
#include "gui/drawn/splitter.h"
#include "gui/drawn/time_display.h"
#include "gui/fullscreen/title_bar_height.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/paint_picture_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using Picture = tarvel::test::PaintPicture;
using tarvel::test::RecordingWindow;

TEST(DrawnFramesTest, VerticalGradientRunsFromTheFirstColourToTheSecondMonotonically) {
  Picture p(4, 10);
  const LGuiColorAlpha top = LGuiColorAlpha::FromBytes(255, 255, 255);
  const LGuiColorAlpha bottom = LGuiColorAlpha::FromBytes(55, 105, 5);
  FillRectGradient(p.context, top, bottom, true, 0, 0, 4, 10);
  // Pixel centres sit at 0.05 and 0.95 of the way: within a tenth of the distance.
  EXPECT_NEAR(255, p.image.PixelAt(1, 0).r, 200 / 10);
  // The tolerance is a tenth of each channel's fall: red drops 200 (255 to 55) and may be off by
  // 20, green drops 150 (255 to 105) and may be off by 15.
  EXPECT_NEAR(55, p.image.PixelAt(1, 9).r, 200 / 10);
  EXPECT_NEAR(105, p.image.PixelAt(1, 9).g, 150 / 10);
  for (int y = 1; y < 10; ++y) {
    EXPECT_LT(p.image.PixelAt(2, y).r, p.image.PixelAt(2, y - 1).r) << y;
    EXPECT_EQ(p.image.PixelAt(0, y), p.image.PixelAt(3, y)) << y;  // rows are even
  }
  // Nothing beyond the rectangle.
  Picture q(10, 10);
  // The horizontal fill covers columns 2 to 7, so columns 1 and 8 are its direct neighbours and
  // must stay transparent.
  FillRectGradient(q.context, top, bottom, false, 2, 2, 6, 6);
  EXPECT_EQ(0, q.image.PixelAt(1, 5).a);
  EXPECT_EQ(0, q.image.PixelAt(8, 5).a);
  EXPECT_EQ(255, q.image.PixelAt(2, 5).a);
}

TEST(DrawnFramesTest, GreyFrameFillsItsTruncatedRectangle) {
  Picture p(10, 10);
  // Corner and size are truncated apart, so the last column is 1 + 5 - 1 = 5, although the
  // untruncated rectangle reaches 7.6.
  DrawGreyFrame(p.context, gfx::Rect(1.7, 1.2, 5.9, 3.9));
  EXPECT_EQ((gfx::Rgba8{137, 140, 149, 255}), p.image.PixelAt(1, 1));
  EXPECT_EQ((gfx::Rgba8{137, 140, 149, 255}), p.image.PixelAt(5, 3));
  EXPECT_EQ(0, p.image.PixelAt(6, 1).a);
  EXPECT_EQ(0, p.image.PixelAt(1, 4).a);
}

// The columns with dark (text) pixels: first and last.
std::pair<int, int> DarkColumns(const gfx::Image& image) {
  // Both stay -1 when no column is dark.
  int first = -1, last = -1;
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 2; y < image.Height() - 2; ++y) {
      // The frame's grey of 150 and the gradient's 210 to 255 are above this limit, so only text
      // counts.
      if (image.PixelAt(x, y).r < 100) {
        if (first < 0)
          first = x;
        last = x;
        // One dark pixel is enough to count the column.
        break;
      }
    }
  }
  return {first, last};
}

TEST(TimeDisplayTest, TextIsCentredOnTheFramedGradient) {
  LTimeDisplay display;
  display.width = 200;
  display.height = 30;
  display.SetText("0:01:23.456");
  Picture p(200, 30);
  display.Paint(p.context);
  EXPECT_EQ((gfx::Rgba8{150, 150, 150, 255}), p.image.PixelAt(0, 15));  // the frame
  const auto [first, last] = DarkColumns(p.image);
  ASSERT_GT(first, 10);
  // 199 - last is the margin to the right of the text; centred text has nearly the same margin on
  // both sides.
  EXPECT_NEAR(first, 199 - last, 3);

  display.SetTotalText("0:05:00.000");
  Picture q(200, 30);
  display.Paint(q.context);
  const auto [first2, last2] = DarkColumns(q.image);
  EXPECT_EQ(first, first2);  // the time stays, the total follows it
  EXPECT_GT(last2, last + 20);
}

class DrawnWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    // Work that showing the window has queued runs before the test body starts.
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  RecordingWindow window_;
};

TEST_F(DrawnWindowTest, InfoBarShowSetsColoursLinksAndShowsItsControl) {
  appkit::View* view = LWindow::CreatePaintControlView(&window_, kInfoBarControlId, 0, 0, 300, 24,
                                                       LPaintControlViewOptions{});
  // Starting hidden and disabled makes the later checks prove that Show changed both.
  view->SetHidden(true);
  view->SetEnabled(false);
  LInfoBar bar;
  bar.Attach(&window_, kInfoBarControlId);
  // The second link has null text, so its command 5 must be dropped and stay -1, while the third
  // link keeps its own slot.
  bar.Show("Disk almost full", "Free space", 17, nullptr, 5, "Later", 18, -1, 2);
  EXPECT_EQ(230, bar.background.RedByte());
  EXPECT_EQ(69, bar.background.GreenByte());
  EXPECT_EQ(69, bar.background.BlueByte());
  EXPECT_EQ(185, bar.alpha);
  EXPECT_EQ(255, bar.textColour.RedByte());
  EXPECT_STREQ("Free space", bar.links[0].text);
  EXPECT_EQ(17, bar.links[0].command);
  EXPECT_STREQ("", bar.links[1].text);
  EXPECT_EQ(-1, bar.links[1].command);
  EXPECT_EQ(18, bar.links[2].command);
  EXPECT_EQ(0, bar.icon);
  EXPECT_TRUE(bar.shown);
  EXPECT_FALSE(view->IsHidden());
  EXPECT_TRUE(view->IsEnabled());
  EXPECT_EQ("Disk almost full", view->ToolTip());

  // The bar is already shown here: links of the first message must be gone, and the unlisted style
  // 7 must give the yellow colours.
  bar.Show("Saved", nullptr, 0, nullptr, 0, nullptr, 0, 3, 7);
  EXPECT_EQ(255, bar.background.RedByte());
  EXPECT_EQ(245, bar.background.GreenByte());
  EXPECT_EQ(131, bar.background.BlueByte());
  EXPECT_EQ(155, bar.border.RedByte());
  EXPECT_EQ(255, bar.alpha);
  EXPECT_EQ(-1, bar.links[0].command);
  EXPECT_STREQ("", bar.links[2].text);
  EXPECT_EQ(3, bar.icon);
}

TEST_F(DrawnWindowTest, SplitterMovesBetweenItsLimitsAndShowsWhereItCanGo) {
  LWindow::CreatePaintControlView(&window_, 30, 0, 50, 300, 8, LPaintControlViewOptions{});
  LSplitter splitter;
  splitter.Attach(&window_, 30);
  // Without a fixed total: the client height less the title bar.
  int clientW = 0, clientH = 0;
  window_.GetClientSizePixels(&clientW, &clientH);
  const int titleBar = GetWindowTitleBarHeight(window_.GetView());
  EXPECT_GT(titleBar, 0);
  // This window has no status strip, so only the title bar comes off the client height.
  EXPECT_EQ(clientH - titleBar, splitter.TotalLength());
  splitter.fixedTotal = 200;
  splitter.minimum = 0.2;
  splitter.maximum = 0.7;
  // The limits are 0.2 x 200 = 40 and 0.7 x 200 = 140, so 50 is kept as it is and the ratio is 50
  // / 200.
  splitter.SetSplitterPosition(50);
  EXPECT_EQ(50, splitter.Position());
  EXPECT_DOUBLE_EQ(0.25, splitter.Ratio());

  // The press at y 3 stores how far the bar's position lies from the pointer; the move to y 23
  // then gives 50 + 23 - 3 = 70.
  splitter.OnLButtonDown(10, 3);
  EXPECT_EQ(&splitter.mouseHandler, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
  splitter.OnMouseMove(10, 23);  // 20 pixels down
  EXPECT_EQ(70, splitter.Position());
  EXPECT_EQ(appkit::Cursor::ResizeUpDown(), appkit::Cursor::Current());
  splitter.OnMouseMove(10, 500);
  EXPECT_EQ(140, splitter.Position());  // the maximum
  EXPECT_EQ(appkit::Cursor::ResizeUp(), appkit::Cursor::Current());
  splitter.OnMouseMove(10, -500);
  EXPECT_EQ(40, splitter.Position());
  EXPECT_EQ(appkit::Cursor::ResizeDown(), appkit::Cursor::Current());
  splitter.OnLButtonUp(10, 3);
  EXPECT_EQ(nullptr, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());

  // Equal limits: the bar stays and the cursor is the default one.
  splitter.minimum = splitter.maximum = 0.5;
  // Both limits are 0.5 x 200 = 100, so every request ends at 100.
  splitter.SetSplitterPosition(10);
  EXPECT_EQ(100, splitter.Position());
  splitter.OnLButtonDown(10, 3);
  splitter.OnMouseMove(10, 60);
  EXPECT_EQ(100, splitter.Position());
  EXPECT_EQ(appkit::Cursor::Arrow(), appkit::Cursor::Current());
  splitter.OnLButtonUp(10, 3);
}

}  // namespace
