/*
 * Checks which presses become commands by posting synthetic clicks to a window and draining the
 * run loop. The fixture puts a scroll view with tag 40 into a window that records its commands.
 * Each test then sets a document view, builds a handler for id 40, clicks, and compares the
 * recorded commands.
 */
#include "gui/binding/list_control_click_handler.h"

#include <gtest/gtest.h>

#include "gui/listview/list_view.h"
#include "gui/outline/outline_view_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// The scroll view around a list control, as the toolkit's scroll view names itself.
struct ListScrollView : appkit::ScrollView {
  using appkit::ScrollView::ScrollView;
  // The handler chooses its control by this string, so a plain ScrollView would get no watch.
  const char* ClassName() const override { return "LCustomCocoaScrollView"; }
};

class ListClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    scroll_ = std::make_shared<ListScrollView>(gfx::Rect(0, 0, 300, 200));
    scroll_->SetTag(40);
    window_.GetView()->AddSubview(scroll_);
    // The handler drops presses while the window is hidden or not key, so it has to be shown
    // before a test clicks.
    window_.Show(0, true);
    runloop::Main().RunUntilIdle();
    // Drops whatever was recorded while the window was set up, so that a test compares its own
    // commands only.
    window_.commands.clear();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // Takes the position from the top left, converts it to window coordinates, and runs the loop
  // until the click and the commands it posted are through.
  void Click(double x, double y, int count, appkit::MouseButton button) {
    const gfx::Point at = appkit::WindowPointFromTopLeft(*window_.window, gfx::Point{x, y});
    appkit::PostMouseClick(*window_.window, at, button, count);
    runloop::Main().RunUntilIdle();
  }

  RecordingWindow window_;
  std::shared_ptr<ListScrollView> scroll_;
};

TEST_F(ListClickTest, ClicksOnAnOutlinePostTheirCommandsButHeaderClicksDoNot) {
  scroll_->SetDocumentView(
      std::make_shared<LCocoaOutlineViewImpl>(gfx::Rect(0, 0, 300, 400), &window_));
  LCocoaListControlClickHandler handler(40, &window_);
  ASSERT_TRUE(handler.IsWatching());
  handler.clickCommand = 1;
  handler.doubleClickCommand = 2;
  handler.rightClickCommand = 3;
  Click(50, 100, 1, appkit::MouseButton::kLeft);
  Click(50, 100, 2, appkit::MouseButton::kLeft);
  Click(50, 100, 1, appkit::MouseButton::kRight);
  // At y = 5 the press lies above the clip view, so it fails the bounds test in Watch.
  Click(50, 5, 1, appkit::MouseButton::kLeft);  // the column header
  EXPECT_EQ(std::vector<uint32_t>({1, 2, 3}), window_.commands);

  handler.Invalidate();
  Click(50, 100, 1, appkit::MouseButton::kLeft);
  // The count stays at 3: the click after Invalidate adds nothing.
  EXPECT_EQ(3u, window_.commands.size());
}

TEST_F(ListClickTest, ListViewsReportLeftClicksThemselvesAndOtherControlsGetNoWatch) {
  scroll_->SetDocumentView(
      std::make_shared<LCocoaListViewImpl>(gfx::Rect(0, 0, 300, 400), &window_));
  LCocoaListControlClickHandler handler(40, &window_);
  handler.clickCommand = 1;
  handler.rightClickCommand = 3;
  Click(50, 100, 1, appkit::MouseButton::kLeft);
  Click(50, 100, 1, appkit::MouseButton::kRight);
  // The left press posts nothing although clickCommand is set; the right press is still the
  // handler's to report.
  EXPECT_EQ(std::vector<uint32_t>{3}, window_.commands);

  // No subview has tag 99, so the lookup gives null and no monitor is installed.
  LCocoaListControlClickHandler none(99, &window_);
  EXPECT_FALSE(none.IsWatching());
}

}  // namespace
