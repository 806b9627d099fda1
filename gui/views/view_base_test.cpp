/*
 * Drives a view inside a native window with posted mouse, wheel and key events and compares the
 * calls its handlers logged as strings. The tests run at scales 1 and 2, because positions are
 * posted in points while handlers receive device pixels. SetUp builds the window, attaches the
 * recording mouse handler and empties its log; a test that needs a key handler attaches it itself.
 * Posted events are handled only when the run loop runs, which Take does before it reads the mouse
 * log. The last test calls the paint control's mouse handler directly.
 */
#include "gui/views/view_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/paint_control_events.h"
#include "gui/views/paint_control_mouse_handler.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/fake_paint_control_for_testing.h"
#include "tests/support/recording_mouse_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using appkit::MouseButton;
using tarvel::test::At;
using tarvel::test::RecordingMouse;
using tarvel::test::RecordingWindow;

// Logs key calls with their codes in hex and characters as decimal numbers. It takes everything
// except a key-down, whose answer is takeDown, so a test can choose whether a press goes on to
// OnChar.
class RecordingKeys : public LKeyHandler {
 public:
  bool OnChar(char32_t c) override {
    log.push_back("char " + std::to_string(static_cast<uint32_t>(c)));
    return true;
  }
  bool OnKeyDown(const LKey& key) override {
    log.push_back("down " + Hex(key.code));
    return takeDown;
  }
  bool OnKeyRepeat(const LKey& key) override {
    log.push_back("repeat " + Hex(key.code));
    return true;
  }
  bool OnKeyUp(const LKey& key) override {
    log.push_back("up " + Hex(key.code));
    return true;
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%x", v);
    return text;
  }
  bool takeDown = false;
  std::vector<std::string> log;
};

// A window with one view base at (20, 30) points, 100 x 50, that the handlers are attached to.
class ViewBaseTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    // The layout is fixed because the expected characters depend on it, such as 97 for the A key.
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    // The screen with the tested scale must be in place before the window is made.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, GetParam()}});
    const int scale = static_cast<int>(GetParam());
    // The size is multiplied by the scale, so that the content measures 300 x 200 points in both
    // runs and the same positions can be posted.
    window_.CreateNativeWindow(300 * scale, 200 * scale, appkit::kWindowStyleTitled, false,
                               nullptr);
    view_ = std::make_shared<LCocoaViewBase>(gfx::Rect(20, 30, 100, 50), &window_);
    window_.GetView()->AddSubview(view_);
    mouse_.Attach(view_.get());
    window_.Show(2, true);
    // Discards the calls that showing the window caused.
    Take();
  }
  void TearDown() override {
    // The handlers let go of the view before the window is destroyed.
    mouse_.Detach();
    keys_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    // The screen list is shared by the whole process, so it goes back to scale 1 for later tests.
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  }
  // A point of the window, in points from the content's top-left corner.
  gfx::Point Pt(double x, double y) const {
    return appkit::WindowPointFromTopLeft(*window_.window, {x, y});
  }
  appkit::Window& Native() { return *window_.window; }
  // The calls since the last time; enter and leave only with `withCrossings` (the pointer's
  // start position depends on earlier tests).
  std::vector<std::string> Take(bool withCrossings = false) {
    // Without this the posted events would still be waiting and the log would be incomplete.
    runloop::Main().RunUntilIdle();
    std::vector<std::string> log;
    for (std::string& call : mouse_.log) {
      if (withCrossings || (call != "enter" && call != "leave"))
        log.push_back(std::move(call));
    }
    mouse_.log.clear();
    return log;
  }

  RecordingWindow window_;
  std::shared_ptr<LCocoaViewBase> view_;
  RecordingMouse mouse_;
  RecordingKeys keys_;
};

INSTANTIATE_TEST_SUITE_P(Scales, ViewBaseTest, ::testing::Values(1.0, 2.0));

TEST_P(ViewBaseTest, ClicksArriveInDevicePixelsFromTheTopLeft) {
  const int s = static_cast<int>(GetParam());
  appkit::PostMouseClick(Native(), Pt(20, 30));
  EXPECT_EQ((std::vector<std::string>{"down 0,0", "up 0,0"}), Take());
  // The point lies 10.5, 11 points inside the view. At scale 1 the half is cut off, giving 10,11;
  // at scale 2 it counts as a pixel, giving 21,22.
  appkit::PostMouseClick(Native(), Pt(30.5, 41));
  EXPECT_EQ((std::vector<std::string>{At("down", 10 * s + s / 2, 11 * s),
                                      At("up", 10 * s + s / 2, 11 * s)}),
            Take());
}

TEST_P(ViewBaseTest, ClickCountsAndControlClicks) {
  // The release is a plain "up" after a double click too, and a count of 3 is an ordinary press
  // again. With Control, both press and release belong to the right button.
  const struct {
    int clickCount;
    uint64_t flags;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 0, {"down 0,0", "up 0,0"}},
      {2, 0, {"double 0,0", "up 0,0"}},
      {3, 0, {"down 0,0", "up 0,0"}},
      {1, appkit::kControlModifier, {"right down 0,0", "right up 0,0"}},
  };
  for (const auto& c : cases) {
    appkit::PostMouseClick(Native(), Pt(20, 30), MouseButton::kLeft, c.clickCount, c.flags);
    EXPECT_EQ(c.expected, Take()) << c.clickCount << " " << c.flags;
  }
  // The real right button must give the same calls as the Control click above.
  appkit::PostMouseClick(Native(), Pt(20, 30), MouseButton::kRight);
  EXPECT_EQ((std::vector<std::string>{"right down 0,0", "right up 0,0"}), Take());
}

TEST_P(ViewBaseTest, LeavingDuringADragWaitsForTheRelease) {
  // Moving out and then in gives the pointer a known start inside the view, whatever earlier tests
  // left; Take then drops those calls.
  appkit::PostMouseMove(Native(), Pt(250, 150));
  appkit::PostMouseMove(Native(), Pt(25, 35));
  Take();
  appkit::PostMouseDown(Native(), Pt(25, 35));
  appkit::PostMouseDrag(Native(), Pt(26, 35));
  appkit::PostMouseDrag(Native(), Pt(200, 150));  // outside the view
  // Crossings are included here, since the point is that no leave shows up before the release.
  const std::vector<std::string> during = Take(true);
  EXPECT_EQ(std::count(during.begin(), during.end(), "leave"), 0);
  EXPECT_EQ(view_.get(), LCocoaViewBase::draggedView());
  appkit::PostMouseUp(Native(), Pt(200, 150));
  const std::vector<std::string> after = Take(true);
  ASSERT_FALSE(after.empty());
  // The leave comes last, because MouseUp sends it after the button-up.
  EXPECT_EQ("leave", after.back());
  EXPECT_EQ(nullptr, LCocoaViewBase::draggedView());
}

TEST_P(ViewBaseTest, WheelDeltas) {
  // Precise deltas are rounded away from zero to whole pixels, so 0.3 gives 1 and 2.5 gives 3.
  // Without precision the rounded delta is multiplied by 8: 0.3 becomes 1 line and then 8 pixels.
  const struct {
    double dx, dy;
    bool precise;
    const char* expected;
  } cases[] = {
      {0, 1.0, false, "vscroll 8"},  {0, -1.0, false, "vscroll -8"}, {0, 0.3, true, "vscroll 1"},
      {0, -0.3, true, "vscroll -1"}, {0, 2.5, true, "vscroll 3"},    {0.3, 0, false, "hscroll 8"},
      {-1.0, 0, true, "hscroll -1"},
  };
  for (const auto& c : cases) {
    appkit::PostScrollWheel(Native(), Pt(30, 40), c.dx, c.dy, c.precise);
    EXPECT_EQ((std::vector<std::string>{c.expected}), Take()) << c.dx << " " << c.dy;
  }
}

TEST_P(ViewBaseTest, CapturedMovesAndReleaseGoToTheCapturingHandler) {
  RecordingMouse other;
  auto second = std::make_shared<LCocoaViewBase>(gfx::Rect(150, 30, 50, 50), &window_);
  window_.GetView()->AddSubview(second);
  other.Attach(second.get());
  // The capture belongs to the first view, while the events below are posted over the second.
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&mouse_, view_.get());
  // The point is measured from the capturing view at (20, 30), not from the one under the pointer:
  // 160 - 20 = 140 and 40 - 30 = 10, times the scale.
  appkit::PostMouseDown(Native(), Pt(160, 40));
  appkit::PostMouseDrag(Native(), Pt(161, 40));
  appkit::PostMouseUp(Native(), Pt(161, 40));
  runloop::Main().RunUntilIdle();
  const int s = static_cast<int>(GetParam());
  // The press on the other view reaches the captured one too.
  EXPECT_EQ((std::vector<std::string>{At("down", 140 * s, 10 * s), At("move", 141 * s, 10 * s),
                                      At("up", 141 * s, 10 * s)}),
            Take());
  EXPECT_TRUE(other.log.empty());
  // The capture object is shared between tests, so it must be released before the next one starts.
  LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
  other.Detach();
}

TEST_P(ViewBaseTest, KeyHandlerPath) {
  ASSERT_TRUE(keys_.Attach(view_.get()));
  RecordingKeys second;
  EXPECT_FALSE(second.Attach(view_.get()));  // the first handler stays
  EXPECT_EQ(&keys_, view_->keyHandler());
  // Posted keys go to the first responder, so the view must hold the focus.
  Native().MakeFirstResponder(view_.get());

  appkit::PostKeyDown(&Native(), appkit::kKeyA, 0);
  appkit::PostKeyDown(&Native(), appkit::kKeyA, 0, true);
  // Shift is held at this release, yet the log shows a bare 41, because HandleKeyUp strips the
  // modifiers.
  appkit::PostKeyUp(&Native(), appkit::kKeyA, appkit::kShiftModifier);
  appkit::PostFlagsChanged(&Native(), appkit::kKeyShift, appkit::kShiftModifier);
  appkit::PostFlagsChanged(&Native(), appkit::kKeyShift, 0);
  runloop::Main().RunUntilIdle();
  // Only the press is followed by a character: the recorder leaves the key-down untaken but takes
  // the repeat.
  EXPECT_EQ((std::vector<std::string>{"down 41", "char 97", "repeat 41", "up 41", "down 20000",
                                      "up 20000"}),
            keys_.log);

  // A taken key-down ends there; an untaken Command key goes on to the menus, not to OnChar.
  keys_.log.clear();
  keys_.takeDown = true;
  EXPECT_TRUE(view_->HandleKeyDown(
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &Native(), appkit::kKeyB, 0)));
  keys_.takeDown = false;
  EXPECT_FALSE(view_->HandleKeyDown(appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &Native(),
                                                         appkit::kKeyB, appkit::kCommandModifier)));
  // Neither press logs a character: the first was taken, and the second carries the Command bit,
  // 0x10000, on top of 0x42.
  EXPECT_EQ((std::vector<std::string>{"down 42", "down 10042"}), keys_.log);
  keys_.Detach();
  EXPECT_EQ(nullptr, view_->keyHandler());
  // With no handler attached, the key is reported as not taken.
  EXPECT_FALSE(view_->HandleKeyDown(
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &Native(), appkit::kKeyB, 0)));
}

using tarvel::test::FakePaintControl;

TEST_P(ViewBaseTest, PaintControlHandlerForwardsEveryOperationAndMovesInsideOrWhileCaptured) {
  FakePaintControl control;
  LPaintControlMouseHandler handler(&control);
  // A view has one mouse handler, so the recorder makes room for the one under test.
  mouse_.Detach();
  handler.Attach(view_.get());
  handler.OnLButtonDown(3, 4);
  // At this scale-independent level 9 is the last position inside and 10 the first outside, so the
  // next two moves must leave no trace.
  handler.OnMouseMove(9, 9);
  handler.OnMouseMove(10, 2);
  handler.OnMouseMove(-1, 2);
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&handler, view_.get());
  // Outside on both axes, yet delivered, because the handler's view holds the capture.
  handler.OnMouseMove(40, -5);
  LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
  // Pointer events are not filtered by area, so this one arrives after the capture is released.
  handler.OnPointerEvent(-2, 30);
  EXPECT_EQ((std::vector<std::string>{"down 3,4", "move 9,9", "move 40,-5", "pointer -2,30"}),
            control.log);
}

}  // namespace
