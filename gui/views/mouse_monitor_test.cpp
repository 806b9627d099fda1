/*
 * Drives a handler through the application's event monitor and compares the calls it logs with
 * expected strings. The fixture sets up a screen of 1920 by 1080, marks the window's view,
 * installs the handler and shows the window; tests then post events and collect the log with
 * Take(), which runs the loop first. Expected positions are computed separately in desktop pixels,
 * and the parameter repeats each test at backing scales 1 and 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/views/mouse_handler.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_mouse_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::At;
using tarvel::test::RecordingMouse;
using tarvel::test::RecordingWindow;

// A main window whose view asks for the monitor, at backing scale 1 or 2.
class MouseMonitorTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, GetParam()}});
    const int scale = static_cast<int>(GetParam());
    window_.CreateNativeWindow(300 * scale, 200 * scale, appkit::kWindowStyleTitled, false,
                               nullptr);
    // The mark has to be there before InstallMonitor(), which would otherwise register the handler
    // on the view.
    SetMouseMonitorWanted(*window_.GetView(), true);
    mouse_.InstallMonitor(&window_);
    window_.Show(2, true);
    // Discards whatever showing the window has logged, so each test starts with an empty log.
    Take();
  }
  void TearDown() override {
    // The handler keeps a plain pointer to the window, so it is unbound before the window is
    // destroyed.
    mouse_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    // The screen list is global to the process; without this a run at scale 2 would leave its
    // scale to later tests.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  }
  // Answers the calls logged since the last time and empties the log. Enter and leave calls are
  // left out because they depend on how the pointer crosses the window, which would make exact
  // comparisons unstable.
  std::vector<std::string> Take() {
    runloop::Main().RunUntilIdle();
    std::vector<std::string> log;
    for (std::string& call : mouse_.log)
      if (call != "enter" && call != "leave")
        log.push_back(std::move(call));
    mouse_.log.clear();
    return log;
  }
  appkit::Window& Native() { return *window_.window; }
  // A point of a window (points from its content's top-left corner) and the same point in
  // desktop pixels from the top-left, as the monitor reports it.
  gfx::Point Pt(const appkit::Window& w, double x, double y) {
    return appkit::WindowPointFromTopLeft(w, {x, y});
  }
  std::string Desktop(const char* what, const appkit::Window& w, double x, double y) {
    const gfx::Point screen = w.ConvertPointToScreen(Pt(w, x, y));
    // The 1080 is the screen height set in SetUp(), needed because screen y runs upwards. At scale
    // 2 the screen point (50, 780) is expected as (100, 600).
    const double s = GetParam();
    return At(what, static_cast<int32_t>(std::trunc(s * screen.x)),
              static_cast<int32_t>(std::trunc(s * (1080 - screen.y))));
  }

  // Declared before mouse_ and therefore destroyed after it, so the handler's destructor never
  // sees a dead window.
  RecordingWindow window_;
  RecordingMouse mouse_;
};

INSTANTIATE_TEST_SUITE_P(Scales, MouseMonitorTest, ::testing::Values(1.0, 2.0));

TEST_P(MouseMonitorTest, ButtonsAndMovesArriveInDesktopPixels) {
  EXPECT_EQ(nullptr, window_.GetView()->mouseHandler()) << "the monitor feeds the handler";
  appkit::PostMouseMove(Native(), Pt(Native(), 10, 20));
  // Half a point is a whole device pixel at scale 2 and is cut off by truncation at scale 1, so
  // this position exercises both.
  appkit::PostMouseClick(Native(), Pt(Native(), 30.5, 41));
  appkit::PostMouseClick(Native(), Pt(Native(), 31, 42), appkit::MouseButton::kRight);
  appkit::PostMouseDrag(Native(), Pt(Native(), 40, 40));  // drags are not watched
  EXPECT_EQ((std::vector<std::string>{
                Desktop("move", Native(), 10, 20), Desktop("down", Native(), 30.5, 41),
                Desktop("up", Native(), 30.5, 41), Desktop("right down", Native(), 31, 42),
                Desktop("right up", Native(), 31, 42)}),
            Take());
  // A double click is a plain button-down for the monitor.
  appkit::PostMouseClick(Native(), Pt(Native(), 5, 5), appkit::MouseButton::kLeft, 2);
  // Only the first call is compared: it must be a button-down, not the handler's double-click
  // operation.
  EXPECT_EQ(Desktop("down", Native(), 5, 5), Take().front());
}

TEST_P(MouseMonitorTest, ClassicWheelStepsAreEightPixelsAndPreciseDeltasStayUnscaled) {
  const struct {
    double dx, dy;
    bool precise;
    const char* expected;
  } cases[] = {
      {0, 1.0, false, "vscroll 8"},  {0, -1.4, false, "vscroll -8"}, {0, 0.6, false, "vscroll 8"},
      {0, 2.5, true, "vscroll 3"},   {0, -7.2, true, "vscroll -7"},  {1.0, 0, false, "hscroll 8"},
      {-3.0, 0, true, "hscroll -3"}, {2.0, 1.0, true, "vscroll 1"},  // vertical first
  };
  // The expected strings are the same at both backing scales, since deltas are not multiplied by
  // the scale. Comparing the whole log also proves that the event with both deltas makes a single
  // call.
  for (const auto& c : cases) {
    appkit::PostScrollWheel(Native(), Pt(Native(), 30, 40), c.dx, c.dy, c.precise);
    EXPECT_EQ((std::vector<std::string>{c.expected}), Take()) << c.dx << " " << c.dy;
  }
}

TEST_P(MouseMonitorTest, OtherWindowsCountOnlyWhileKeyAndNotModal) {
  auto panel =
      std::make_shared<appkit::Panel>(gfx::Rect(700, 300, 100, 100), appkit::kWindowStyleTitled);
  panel->MakeKeyAndOrderFront();
  runloop::Main().RunUntilIdle();
  // The panel takes the key status but the window stays main, which is the one combination in
  // which the handler hears another window's events.
  ASSERT_EQ(&Native(), appkit::Application::Shared().MainWindow());
  ASSERT_EQ(panel.get(), appkit::Application::Shared().KeyWindow());
  appkit::PostMouseDown(*panel, Pt(*panel, 10, 10));
  appkit::PostMouseDown(Native(), Pt(Native(), 10, 10));  // the own window is not key now
  EXPECT_EQ((std::vector<std::string>{Desktop("down", *panel, 10, 10)}), Take());

  // The panel is still the same window at the same place; only being modal now shuts its events
  // out.
  appkit::ModalSession session = appkit::Application::Shared().BeginModalSession(panel.get());
  appkit::PostMouseDown(*panel, Pt(*panel, 10, 10));
  EXPECT_TRUE(Take().empty()) << "the modal window's events";
  appkit::Application::Shared().EndModalSession(session);
  panel->Close();
  // The window must be key again, or the checks below would find an empty log for that reason
  // alone. Likewise the view is enabled again before the closing flag is set, so each check tests
  // one condition.
  Native().MakeKeyAndOrderFront();
  window_.GetView()->SetEnabled(false);
  appkit::PostMouseDown(Native(), Pt(Native(), 10, 10));
  EXPECT_TRUE(Take().empty()) << "a disabled window";
  window_.GetView()->SetEnabled(true);
  window_.closing = true;
  appkit::PostMouseDown(Native(), Pt(Native(), 10, 10));
  EXPECT_TRUE(Take().empty()) << "a closing window";
  window_.closing = false;
}

TEST_P(MouseMonitorTest, WithoutTheMarkTheHandlerIsSetOnTheView) {
  RecordingWindow plain;
  plain.CreateNativeWindow(100, 100, appkit::kWindowStyleTitled, false, nullptr);
  RecordingMouse handler;
  handler.InstallMonitor(&plain);
  // Without the mark no monitor exists, and the handler is reached through the view like any
  // attached one.
  EXPECT_EQ(&handler, plain.GetView()->mouseHandler());
  EXPECT_EQ(&plain, handler.window());
  handler.Detach();
  EXPECT_EQ(nullptr, plain.GetView()->mouseHandler());
  plain.Destroy();
  // The handler is left unbound instead of keeping a window that has no view, so both getters
  // answer null.
  handler.InstallMonitor(&plain);  // no view any more
  EXPECT_EQ(nullptr, handler.window());
  EXPECT_EQ(nullptr, handler.view());
}

TEST_P(MouseMonitorTest, MousePositionIsACursorSizedBox) {
  const double s = GetParam();
  // GetMousePosition() reads the pointer's current place and not an event, so the pointer is moved
  // there first and the move's log entry thrown away.
  appkit::PostMouseMove(Native(), Pt(Native(), 30, 40));
  Take();
  int rect[4] = {};
  LMouseHandler::GetMousePosition(rect, window_.GetView());
  const int x = static_cast<int>(30 * s), y = static_cast<int>(40 * s);
  // At scale 2 the box is {60, 80, 71, 97}: the corner scales with the window, while the size
  // stays 11 by 17.
  EXPECT_EQ((std::vector<int>{x, y, x + 11, y + 17}), std::vector<int>(rect, rect + 4));
  LMouseHandler::GetMousePosition(rect, nullptr);
  // At() is used on both sides only to compare the two coordinates as one string with the desktop
  // position.
  EXPECT_EQ(Desktop("at", Native(), 30, 40), At("at", rect[0], rect[1]));
  EXPECT_EQ(rect[0] + 11, rect[2]);
  EXPECT_EQ(rect[1] + 17, rect[3]);
}

}  // namespace
