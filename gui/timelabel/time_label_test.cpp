/*
 * Checks the time label and the black panel in a window by comparing rendered pixels, the font's
 * underline, the current cursor and logged clicks. The fixture makes a window with a 120 by 24
 * paint-control view, and each label test attaches label_ to it through Create before using it.
 * The cursor is shared by the whole application, so those checks depend on the calls made just
 * before them.
 */
#include "gui/timelabel/time_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/paint/paint_control_view.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr int kLabelId = 50;

bool SameLabelPixels(const gfx::Image& a, const gfx::Image& b) {
  // Sizes are compared first, so the loops read only pixels that both images have.
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.PixelAt(x, y) == b.PixelAt(x, y)))
        return false;
  return true;
}

struct ClickLog : LTimeLabelListener {
  void OnTimeLabelClick(int id, int x, int y) override { clicks.push_back({id, x, y}); }
  std::vector<std::vector<int>> clicks;
};

class TimeLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(300, 100, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    LWindow::CreatePaintControlView(&window_, kLabelId, 0, 0, 120, 24, LPaintControlViewOptions{});
  }
  void TearDown() override {
    // The label detaches while the window still exists; the run loop is drained last, so queued
    // work does not run into the next test.
    label_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The label as drawn in the window.
  gfx::Image Picture() {
    label_.Redraw();
    return window_.window->RenderContent();
  }

  tarvel::test::RecordingWindow window_;
  TimeLabelControl label_;
};

TEST_F(TimeLabelTest, NoTimeShowsTheFallback) {
  label_.Create(&window_, kLabelId, nullptr);
  // The same 1500 ms is drawn as the time and then as the fallback, so equal pictures show the
  // switch to fallbackMs. The fallback of 0 then shows that another time does change the picture.
  label_.timeMs = 1500;
  const gfx::Image shown = Picture();
  label_.timeMs = TimeLabelControl::kNoTime;
  label_.fallbackMs = 1500;
  EXPECT_TRUE(SameLabelPixels(Picture(), shown));
  label_.fallbackMs = 0;
  EXPECT_FALSE(SameLabelPixels(Picture(), shown));
}

TEST_F(TimeLabelTest, WithoutAListenerNothingUnderlinesOrChangesTheCursor) {
  label_.Create(&window_, kLabelId, nullptr);
  // The I-beam is neither the hand nor the arrow, so a cursor change in any handler would show.
  appkit::Cursor::IBeam()->Set();
  label_.OnMouseEnter();
  label_.OnMouseMove(3, 3);
  label_.OnLButtonDown(3, 3);
  label_.OnMouseLeave();
  EXPECT_FALSE(label_.hovered);
  EXPECT_EQ(0, label_.font.underline);
  EXPECT_EQ(appkit::Cursor::Kind::kIBeam, appkit::Cursor::Current()->GetKind());
}

TEST_F(TimeLabelTest, AClickableLabelLooksLikeALinkWhileHovered) {
  ClickLog log;
  label_.Create(&window_, kLabelId, &log);
  const gfx::Image plain = Picture();
  label_.OnMouseEnter();
  label_.OnMouseMove(3, 3);
  EXPECT_TRUE(label_.hovered);
  EXPECT_EQ(1, label_.font.underline);
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, appkit::Cursor::Current()->GetKind());
  EXPECT_FALSE(SameLabelPixels(Picture(), plain));
  label_.OnLButtonDown(7, 9);
  EXPECT_EQ((std::vector<std::vector<int>>{{kLabelId, 7, 9}}), log.clicks);
  // Leaving has to undo underline, colour and cursor together, hence the comparison with the
  // picture taken before entering.
  label_.OnMouseLeave();
  EXPECT_EQ(0, label_.font.underline);
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());
  EXPECT_TRUE(SameLabelPixels(Picture(), plain));
}

TEST(BlackPanelTest, FillsItsRectangleWithOpaqueBlack) {
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(100, 100, appkit::kWindowStyleTitled, false, nullptr);
  window.Show(2, true);
  LWindow::CreatePaintControlView(&window, 7, 10, 10, 40, 30, LPaintControlViewOptions{});
  LBlackPanel panel;
  panel.Attach(&window, 7);
  const gfx::Image picture = window.window->RenderContent();
  const double s = window.BackingScale();
  // The panel covers 10..50 by 10..40, so (30, 20) lies inside and (5, 5) outside. At a backing
  // scale of 2 the inside point is pixel (60, 40).
  const gfx::Rgba8 inside = picture.PixelAt(static_cast<int>(30 * s), static_cast<int>(20 * s));
  const gfx::Rgba8 outside = picture.PixelAt(static_cast<int>(5 * s), static_cast<int>(5 * s));
  EXPECT_EQ((gfx::Rgba8{0, 0, 0, 255}), inside);
  EXPECT_NE(inside, outside);
  panel.Detach();
  window.Destroy();
  runloop::Main().RunUntilIdle();
}

}  // namespace
