/*
 * Exercises entering and leaving full-screen mode on a real native window, and the title bar
 * height reported for different views. The fixture shows a window on a 1440 by 900 screen and
 * points the state at it; each mode test enters, usually runs the main loop so that the posted
 * half of the entry takes effect, and compares the window with values read beforehand. Tests for
 * older systems override the reported OS version for their own scope. Screens, activation and
 * presentation options are global, so the fixture sets them again for each test.
 */
#include "gui/fullscreen/full_screen_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gui/fullscreen/title_bar_height.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_title_bar.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDocumentStyle =
    appkit::kWindowStyleTitled | appkit::kWindowStyleClosable | appkit::kWindowStyleMiniaturizable;
const gfx::Rect kScreen(0, 0, 1440, 900);

class FullScreenTest : public ::testing::Test {
 protected:
  // The screen is set before the window is created, and the loop is drained so that the frame a
  // test reads first is a settled one. The state gets its window last, when a native window exists
  // for it.
  void SetUp() override {
    appkit::Screen::SetScreens({{kScreen, {}, 1.0}});
    appkit::Application::Shared().Activate();
    appkit::Application::Shared().SetPresentationOptions(appkit::kPresentationOptionDefault);
    window_.CreateNativeWindow(400, 300, kDocumentStyle, false, nullptr);
    window_.SetTitle("Video");
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();
    state_.window = &window_;
  }
  void TearDown() override {
    // Comes before Destroy because the observers hold a pointer to the window. It does nothing in
    // tests that have already left the mode.
    LeaveFullScreenMode(state_);
    window_.Destroy();
    appkit::Application::Shared().Activate();
    appkit::Application::Shared().SetPresentationOptions(appkit::kPresentationOptionDefault);
    runloop::Main().RunUntilIdle();
  }
  appkit::Window& Native() { return *window_.window; }

  RecordingWindow window_;
  LFullScreenState state_;
};

TEST_F(FullScreenTest, EnteringCoversTheScreenOnceAndLeavingPutsEverythingBack) {
  const gfx::Rect frame = Native().Frame();
  const uint64_t behavior = Native().CollectionBehavior();
  const int level = Native().Level();
  // A value other than the default, so that the last check can tell options that were restored
  // from options that were merely reset.
  appkit::Application::Shared().SetPresentationOptions(appkit::kPresentationOptionAutoHideDock);

  ToggleFullScreenMode(state_);
  EXPECT_TRUE(state_.active);
  EXPECT_EQ(kFullScreenPresentationOptions, appkit::Application::Shared().PresentationOptions());
  // The style changes within the call itself; the frame, focus and movability are checked only
  // after the loop has run.
  EXPECT_EQ(appkit::kWindowStyleBorderless, Native().StyleMask());
  EXPECT_TRUE(Native().CollectionBehavior() & appkit::kWindowCollectionBehaviorFullScreenPrimary);
  EXPECT_FALSE(Native().CollectionBehavior() &
               appkit::kWindowCollectionBehaviorFullScreenAuxiliary);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(kScreen, Native().Frame());
  EXPECT_EQ(kScreen.size, window_.GetView()->Frame().size);
  EXPECT_TRUE(Native().IsKeyWindow());
  EXPECT_FALSE(Native().IsMovable());

  // A second entry changes nothing, and leaves what the first one saved alone.
  Native().SetTitle("Changed while full screen");
  // The title has just been changed, so if this entry saved again, the state would hold the new
  // title in place of "Video", and the full-screen frame in place of the old one.
  ToggleFullScreenMode(state_);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(frame, gfx::Rect(state_.frameX, state_.frameY, state_.frameWidth, state_.frameHeight));
  EXPECT_STREQ("Video", state_.title);

  LeaveFullScreenMode(state_);
  EXPECT_FALSE(state_.active);
  EXPECT_EQ(frame, Native().Frame());
  EXPECT_EQ(kDocumentStyle, Native().StyleMask());
  // The saved title wins over the one set during full screen.
  EXPECT_EQ("Video", Native().Title());
  EXPECT_EQ(behavior, Native().CollectionBehavior());
  EXPECT_EQ(level, Native().Level());
  EXPECT_TRUE(Native().IsMovable());
  EXPECT_EQ(appkit::kPresentationOptionAutoHideDock,
            appkit::Application::Shared().PresentationOptions());
}

TEST_F(FullScreenTest, HidesWhileTheApplicationIsInTheBackground) {
  ToggleFullScreenMode(state_);
  runloop::Main().RunUntilIdle();
  // The notification reaches the observer during this call, so no run of the loop is needed before
  // the check.
  appkit::Application::Shared().Deactivate();
  EXPECT_FALSE(Native().IsVisible());
  appkit::Application::Shared().Activate();
  EXPECT_TRUE(Native().IsVisible());

  // Once left, the observers are gone.
  LeaveFullScreenMode(state_);
  // The same step that hid the window above must now leave it visible.
  appkit::Application::Shared().Deactivate();
  EXPECT_TRUE(Native().IsVisible());
}

TEST_F(FullScreenTest, AChildWindowStaysOneLevelAboveItsParent) {
  RecordingWindow parent;
  parent.CreateNativeWindow(600, 400, kDocumentStyle, false, nullptr);
  parent.Show(2, true);
  // Raised above the normal level, so that parent plus one differs from the level the child would
  // have anyway.
  parent.window->SetLevel(appkit::kFloatingWindowLevel);
  ASSERT_TRUE(window_.ShowAsChild(&parent, 1, true));
  ASSERT_EQ(parent.window.get(), Native().ParentWindow());

  ToggleFullScreenMode(state_);
  runloop::Main().RunUntilIdle();
  // The level is set in the posted task, which is why the loop runs first.
  EXPECT_EQ(appkit::kFloatingWindowLevel + 1, Native().Level());
  LeaveFullScreenMode(state_);
  // The child goes back to its own saved level, not to one derived from the parent.
  EXPECT_EQ(appkit::kNormalWindowLevel, Native().Level());
  // The parent is local to this test, so it is destroyed here, before the fixture's teardown
  // handles the child.
  parent.Destroy();
}

TEST_F(FullScreenTest, OlderSystemsAddTheFullScreenStyleBit) {
  // Major version 10 is below 11, which selects the branch that adds style bits and does not make
  // the window borderless. The returned object lives to the end of the test and keeps the override
  // in force for both rounds.
  const auto restore = sys::SetOsVersionForTesting(10, 15, 0);
  const gfx::Rect frame = Native().Frame();
  // The second round starts from what the first one left behind, so it also relies on the style
  // and frame having been restored.
  for (bool keepStyle : {false, true}) {
    SCOPED_TRACE(keepStyle);
    state_.keepStyle = keepStyle;
    ToggleFullScreenMode(state_);
    const uint64_t resizable = keepStyle ? 0 : appkit::kWindowStyleResizable;
    EXPECT_EQ(kDocumentStyle | resizable | appkit::kWindowStyleFullScreen, Native().StyleMask());
    // Left before the frame change of entering had its pass: that change is dropped.
    LeaveFullScreenMode(state_);
    // The posted task still runs here, but its token has expired, so the frame and movability must
    // be unchanged.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(kDocumentStyle, Native().StyleMask());
    EXPECT_EQ(frame, Native().Frame());
    EXPECT_TRUE(Native().IsMovable());
  }
}

TEST_F(FullScreenTest, LeavingDuringASystemTransitionSetsTheFrameWhenItEnds) {
  // Older systems mark the window as in the system's full screen; the system then starts
  // leaving it before the mode is left.
  const auto restore = sys::SetOsVersionForTesting(10, 15, 0);
  const gfx::Rect frame = Native().Frame();
  ToggleFullScreenMode(state_);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(kScreen, Native().Frame());
  // Starts the system's own transition, which is still under way when the mode is left. The saved
  // frame is then handed to the window's manager and not set directly.
  Native().ToggleFullScreen();
  ASSERT_TRUE(Native().IsTogglingFullScreen());
  LeaveFullScreenMode(state_);
  // Lets the transition end; only then is the saved frame due.
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(Native().IsInFullScreen());
  EXPECT_EQ(frame, Native().Frame());
  EXPECT_EQ(kDocumentStyle, Native().StyleMask());
}

TEST_F(FullScreenTest, TitleBarHeightMatchesTheDrawnTitleBar) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    // The scale must be set before the window is created on that screen.
    appkit::Screen::SetScreens({{kScreen, {}, scale}});
    RecordingWindow titled;
    titled.CreateNativeWindow(300, 200, kDocumentStyle, false, nullptr);
    // Converts the drawn height from points to whole pixels: 28 points give 28 at scale 1 and 56
    // at scale 2.
    const int drawn =
        static_cast<int>(std::lround(appkit::X11TitleBar::HeightPt(*titled.window) * scale));
    EXPECT_EQ(static_cast<int>(28 * scale), drawn);
    EXPECT_EQ(drawn, GetWindowTitleBarHeight(titled.GetView()));

    // A page without a scroll view answers for the window it sits in; one with a scroll view
    // and a view of no window object answer 0.
    RecordingWindow page;
    // The page is embedded in the titled window, so the height expected of it is that window's.
    page.CreateEmbeddedView(nullptr, &titled, false, false);
    EXPECT_EQ(drawn, GetWindowTitleBarHeight(page.GetView()));
    // Only the presence of a page's scroll-window object counts; it is never reached.
    static char scrollWindowStandIn;
    page.scrollView = reinterpret_cast<LScrollView*>(&scrollWindowStandIn);
    EXPECT_EQ(0, GetWindowTitleBarHeight(page.GetView()));
    // Cleared before the page goes out of scope, as the pointer does not refer to a real scroll
    // view.
    page.scrollView = nullptr;
    // This view sits inside the titled window but is bound to no window object, so being in the
    // hierarchy is not enough to get a height.
    auto unbound = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
    titled.GetView()->AddSubview(unbound);
    EXPECT_EQ(0, GetWindowTitleBarHeight(unbound.get()));
    EXPECT_EQ(0, GetWindowTitleBarHeight(nullptr));
    titled.Destroy();
  }
  appkit::Screen::SetScreens({{kScreen, {}, 1.0}});
}

}  // namespace
