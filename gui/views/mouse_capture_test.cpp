/*
 * Checks who receives events before, during and after a capture, using a window with two recording
 * views. Tests give the capture to a view, inject events through the window's queue or directly as
 * global events, run the loop until idle and compare the recorded event types. The capture object
 * is shared by the whole process, so the fixture releases it after each test.
 */
#include "gui/views/mouse_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/views/mouse_handler.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/tracking_area.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace {

using appkit::EventType;
using appkit::RecordingView;

// A window with two side-by-side views; the left one takes the capture in the tests.
class MouseCaptureTest : public ::testing::Test {
 protected:
  // The capturing view covers x 0 to 100 and the other one x 200 to 300. Both sit at y 200 to 300
  // from the bottom of a content 300 high, which is 0 to 100 from the top, so At(50, 50) hits the
  // first and At(250, 50) the second.
  void SetUp() override {
    window_ =
        std::make_shared<appkit::Window>(gfx::Rect(100, 100, 400, 300), appkit::kDocumentStyle);
    window_->ContentView()->AddSubview(captured_);
    window_->ContentView()->AddSubview(other_);
    window_->MakeKeyAndOrderFront();
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    // The capture outlives the fixture and holds plain pointers to handler_ and, through the
    // views, to members about to be destroyed; left in place it would carry over into the next
    // test.
    Capture().releaseCapture();
    window_->Close();
    runloop::Main().RunUntilIdle();
  }
  static LCocoaMouseCaptureImpl& Capture() { return LCocoaMouseCaptureImpl::sharedMouseCapture(); }
  // A point of the window from its content's top-left corner.
  gfx::Point At(double x, double y) const {
    return appkit::WindowPointFromTopLeft(*window_, gfx::Point{x, y});
  }
  static std::vector<EventType> Types(const RecordingView& view) {
    std::vector<EventType> types;
    for (const auto& r : view.received)
      types.push_back(r.type);
    return types;
  }
  // Sends one enter, exit or cursor event through a tracking area owned by the given view. That
  // owner is what the monitor compares with the capturing view.
  void Post(EventType type, const std::shared_ptr<RecordingView>& owner) {
    auto area = std::make_shared<appkit::TrackingArea>(owner->Bounds(), 0x85, owner.get());
    owner->AddTrackingArea(area);
    appkit::Application::Shared().PostEvent(
        appkit::Event::EnterExitEvent(type, At(10, 10), 0, 0, window_.get(), area.get()));
    // The event was given only a plain pointer to the area, so it is delivered before the area is
    // removed and `area` goes out of scope.
    runloop::Main().RunUntilIdle();
    owner->RemoveTrackingArea(area.get());
  }

  std::shared_ptr<appkit::Window> window_;
  std::shared_ptr<RecordingView> captured_ =
      std::make_shared<RecordingView>(gfx::Rect(0, 200, 100, 100));
  std::shared_ptr<RecordingView> other_ =
      std::make_shared<RecordingView>(gfx::Rect(200, 200, 100, 100));
  LMouseHandler handler_;
};

TEST_F(MouseCaptureTest, EveryButtonMoveAndDragGoesToTheCapturedViewOnly) {
  // Null because nobody held the capture before.
  EXPECT_EQ(nullptr, Capture().setCapture(&handler_, captured_.get()));
  EXPECT_EQ(&handler_, Capture().getCapture());
  // Down and up on the other view, a move and a drag far outside the captured one.
  appkit::PostMouseDown(*window_, At(250, 50));
  appkit::PostMouseDrag(*window_, At(390, 290));
  appkit::PostMouseUp(*window_, At(390, 290));
  appkit::PostMouseDown(*window_, At(250, 50), appkit::MouseButton::kRight);
  appkit::PostMouseUp(*window_, At(250, 50), appkit::MouseButton::kRight);
  appkit::PostMouseMove(*window_, At(300, 200));
  runloop::Main().RunUntilIdle();
  // Six posted events give six records in the same order, though none of the points from (250, 50)
  // on lies inside the capturing view.
  EXPECT_EQ((std::vector<EventType>{EventType::kLeftMouseDown, EventType::kLeftMouseDragged,
                                    EventType::kLeftMouseUp, EventType::kRightMouseDown,
                                    EventType::kRightMouseUp, EventType::kMouseMoved}),
            Types(*captured_));
  EXPECT_TRUE(other_->received.empty());

  // Released, the other view gets its own clicks again.
  Capture().releaseCapture();
  EXPECT_EQ(nullptr, Capture().getCapture());
  appkit::PostMouseClick(*window_, At(250, 50));
  runloop::Main().RunUntilIdle();
  // One click counts as two events, the press and the release.
  EXPECT_EQ(2, static_cast<int>(other_->received.size()));
}

TEST_F(MouseCaptureTest, CursorUpdatesAreSwallowedAndOnlyTheViewsOwnAreasEnterAndExit) {
  (void)Capture().setCapture(&handler_, captured_.get());
  Post(EventType::kMouseEntered, other_);
  Post(EventType::kMouseExited, other_);
  Post(EventType::kCursorUpdate, other_);
  // Cursor updates are swallowed even for the capturing view's own area, so of the six posts only
  // the last two are recorded.
  Post(EventType::kCursorUpdate, captured_);
  Post(EventType::kMouseEntered, captured_);
  Post(EventType::kMouseExited, captured_);
  EXPECT_TRUE(other_->received.empty());
  EXPECT_EQ((std::vector<EventType>{EventType::kMouseEntered, EventType::kMouseExited}),
            Types(*captured_));

  // Wheel and keys pass on unchanged.
  other_->acceptsFirstResponder = other_->takesKeys = true;
  // Key events go to the first responder, so the other view must hold that role to receive one;
  // the wheel event goes by position. Neither type is in the monitor's mask.
  ASSERT_TRUE(window_->MakeFirstResponder(other_.get()));
  appkit::PostScrollWheel(*window_, At(250, 50), 0, 1);
  appkit::PostKeyDown(window_.get(), appkit::kKeyA);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<EventType>{EventType::kScrollWheel, EventType::kKeyDown}), Types(*other_));
}

TEST_F(MouseCaptureTest, AnotherApplicationsPressReachesTheViewAndANewCaptureTakesOver) {
  LMouseHandler second;
  (void)Capture().setCapture(&handler_, captured_.get());
  auto globalPress = [] {
    appkit::Application::Shared().DispatchGlobalEvent(appkit::Event::MouseEvent(
        EventType::kLeftMouseDown, gfx::Point{5, 5}, 0, 0, nullptr, 1, 1.0f));
  };
  // Dispatched directly and not queued, so the result can be compared without running the loop.
  globalPress();
  EXPECT_EQ((std::vector<EventType>{EventType::kLeftMouseDown}), Types(*captured_));

  // Answers the handler that is being replaced, and the old monitors are removed before the new
  // ones are added.
  EXPECT_EQ(&handler_, Capture().setCapture(&second, other_.get()));
  EXPECT_EQ(&second, Capture().getCapture());
  globalPress();
  // The point lies over the old view, yet both halves of the click go to the new one. With the
  // global press before it that makes three records there, while the old view stays at one.
  appkit::PostMouseClick(*window_, At(50, 50));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(1, static_cast<int>(captured_->received.size())) << "the old view gets nothing more";
  EXPECT_EQ((std::vector<EventType>{EventType::kLeftMouseDown, EventType::kLeftMouseDown,
                                    EventType::kLeftMouseUp}),
            Types(*other_));
}

TEST_F(MouseCaptureTest, AViewDestroyedWhileCapturingGetsNothingAndTheCaptureIsReleased) {
  auto doomed = std::make_shared<RecordingView>(gfx::Rect(0, 150, 50, 50));
  window_->ContentView()->AddSubview(doomed);
  (void)Capture().setCapture(&handler_, doomed.get());
  // The superview shares ownership, so the view dies only when it is both removed here and let go
  // by `doomed`.
  doomed->RemoveFromSuperview();
  doomed.reset();
  // No event has passed a monitor yet, so the monitors are still installed; the null comes from
  // the expired weak pointer alone.
  EXPECT_EQ(nullptr, Capture().getCapture());
  EXPECT_EQ(nullptr, Capture().captureView());
  appkit::PostMouseClick(*window_, At(250, 50));
  appkit::Application::Shared().DispatchGlobalEvent(appkit::Event::MouseEvent(
      EventType::kLeftMouseDown, gfx::Point{5, 5}, 0, 0, nullptr, 1, 1.0f));
  runloop::Main().RunUntilIdle();
  // Whichever monitor runs first releases the capture and lets its event go, so the press and the
  // release both reach the view under the pointer.
  EXPECT_EQ(2, static_cast<int>(other_->received.size())) << "the click went where it belongs";
  // The capture was released: a new one starts from nothing.
  EXPECT_EQ(nullptr, Capture().setCapture(&handler_, captured_.get()));
}

}  // namespace
