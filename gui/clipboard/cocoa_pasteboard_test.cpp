#include "gui/clipboard/cocoa_pasteboard.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_clipboard_side_for_testing.h"

namespace {

using appkit::Pasteboard;
using tarvel::test::RecordingClipboardSide;

class CocoaPasteBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ =
        std::make_shared<appkit::Window>(gfx::Rect(100, 100, 200, 100), appkit::kWindowStyleTitled);
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override { window_->Close(); }
  // A click in our window; true when the main window heard of a change since the last time.
  bool Click(appkit::MouseButton button = appkit::MouseButton::kLeft) {
    const int before = side_.changes;
    appkit::PostMouseClick(*window_, {20, 20}, button);
    runloop::Main().RunUntilIdle();
    return side_.changes > before;
  }
  // A click in another program, seen by the global monitor alone.
  bool ClickElsewhere() {
    const int before = side_.changes;
    appkit::Application::Shared().DispatchGlobalEvent(
        appkit::Event::MouseEvent(appkit::EventType::kLeftMouseDown, {5, 5}, 0, 0, nullptr, 1, 1));
    return side_.changes > before;
  }

  std::shared_ptr<appkit::Window> window_;
  RecordingClipboardSide side_;
};

TEST_F(CocoaPasteBoardTest, EachChangeIsReportedOnceAtTheNextMouseDown) {
  Pasteboard::General().ClearContents();  // before the watch: already seen
  LCocoaPasteBoard watch(&side_);
  watch.scheduleEventMonitorHandle();
  watch.scheduleEventMonitorHandle();  // the monitors are installed once
  ASSERT_TRUE(watch.IsWatching());
  EXPECT_FALSE(Click()) << "nothing changed";

  Pasteboard::General().ClearContents();
  Pasteboard::General().SetString("copied");
  EXPECT_TRUE(Click());
  EXPECT_EQ(1, side_.changes) << "one report for one change";
  EXPECT_FALSE(Click());

  // Setting data again without clearing leaves the change count: nothing to report.
  Pasteboard::General().SetString("copied");
  EXPECT_FALSE(Click(appkit::MouseButton::kRight));

  Pasteboard::General().ClearContents();
  EXPECT_TRUE(Click(appkit::MouseButton::kRight));
  Pasteboard::General().ForeignContentsChanged();
  EXPECT_TRUE(ClickElsewhere());
  EXPECT_FALSE(ClickElsewhere());
}

TEST_F(CocoaPasteBoardTest, NothingIsWatchedBeforeTheMonitorsOrAfterTheWatchEnds) {
  auto watch = std::make_unique<LCocoaPasteBoard>(&side_);
  Pasteboard::General().ClearContents();
  EXPECT_FALSE(Click()) << "no monitors yet";
  watch->scheduleEventMonitorHandle();
  watch.reset();
  Pasteboard::General().ClearContents();
  EXPECT_FALSE(Click());
  EXPECT_FALSE(ClickElsewhere());
  EXPECT_EQ(0, side_.changes);
}

}  // namespace
