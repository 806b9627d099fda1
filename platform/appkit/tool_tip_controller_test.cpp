/*
 * Drives the process's one tooltip controller with posted mouse events and a virtual clock, so a
 * rest of a second passes without waiting. The fixture's window holds a button with a tooltip and,
 * inside it, a view without one; the tests move the pointer, let time pass and look at the panel
 * shown.
 */
#include "platform/appkit/tool_tip_controller.h"

#include <gtest/gtest.h>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    virtualClock_ = runloop::Main().UseVirtualClockForTesting();
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 200, 100), kWindowStyleTitled);
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 200, 100));
    button_ = std::make_shared<RecordingView>(gfx::Rect(10, 10, 50, 20));
    // Covers 15 to 25 both ways in the content view, its own 5 added to the button's 10, so the
    // points 18 and 20 used below fall on it.
    inner_ = std::make_shared<RecordingView>(gfx::Rect(5, 5, 10, 10));
    button_->AddSubview(inner_);
    content->AddSubview(button_);
    window_->SetContentView(content);
    window_->MakeKeyAndOrderFront();
    button_->SetToolTip("Play from the start");
  }
  // The controller outlives each test, so its panel must go here. Resetting the loop may drop its
  // timer, which the next move then replaces.
  void TearDown() override {
    ToolTipController::Shared().Hide();
    runloop::Main().ResetForTesting();
  }
  // The first run delivers the posted events, so that a move sets its timer before the clock
  // advances; the second fires what has come due.
  void Rest(int64_t ms) {
    runloop::Main().RunUntilIdle();
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }
  void MoveTo(double x, double y) {
    PostMouseMove(*window_, WindowPointFromTopLeft(*window_, gfx::Point{x, y}));
  }
  Panel* Shown() { return ToolTipController::Shared().ShownPanel(); }

  ScopedRestore virtualClock_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<RecordingView> button_, inner_;
};

TEST_F(ToolTipTest, APanelAppearsAfterARestAndGoesOnAMove) {
  MoveTo(20, 20);
  Rest(ToolTipController::kToolTipDelayMs - 1);
  EXPECT_EQ(nullptr, Shown());
  Rest(1);
  ASSERT_NE(nullptr, Shown());
  EXPECT_EQ("Play from the start", ToolTipController::Shared().ShownText());
  EXPECT_TRUE(Shown()->IsVisible());
  EXPECT_EQ(kPopUpMenuWindowLevel, Shown()->Level());
  EXPECT_FALSE(Shown()->IsKeyWindow());
  // Below the pointer, on the screen.
  const gfx::Point pointer =
      window_->ConvertPointToScreen(WindowPointFromTopLeft(*window_, gfx::Point{20, 20}));
  EXPECT_LT(Shown()->Frame().MaxY(), pointer.y);

  // Still over the same button: a move within the view is enough to take the panel away.
  MoveTo(22, 20);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(nullptr, Shown());
  Rest(ToolTipController::kToolTipDelayMs);  // a new rest shows it again
  EXPECT_NE(nullptr, Shown());
}

TEST_F(ToolTipTest, AClickTakesItAwayAndViewsWithoutATipShowNone) {
  MoveTo(18, 18);  // over the inner view: its ancestor's tip counts
  Rest(ToolTipController::kToolTipDelayMs);
  ASSERT_NE(nullptr, Shown());
  PostMouseClick(*window_, WindowPointFromTopLeft(*window_, gfx::Point{18, 18}));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(nullptr, Shown());

  MoveTo(150, 80);  // bare content
  Rest(ToolTipController::kToolTipDelayMs);
  EXPECT_EQ(nullptr, Shown());
}

}  // namespace
}  // namespace appkit
