/*
 * Drives a stepper in a real window with injected mouse events and checks the values its action
 * reports. The run loop's clock is virtual, so repeats happen only when a test advances it. Posted
 * events take effect when the loop is run until idle, which is why each post is followed by such a
 * run.
 */
#include "platform/appkit/stepper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace appkit {
namespace {

// Records the stepper's value at each action.
class StepRecorder : public View {
 public:
  bool RespondsToAction(std::string_view action) const override { return action == "step:"; }
  void PerformAction(std::string_view, Responder* sender) override {
    // Read while the action is being sent, so the list gets one entry for each step, including
    // those that the range holds in place.
    values.push_back(static_cast<Stepper*>(static_cast<View*>(sender)->AsControl())->DoubleValue());
  }
  std::vector<double> values;
};

class StepperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->ContentView()->AddSubview(stepper_);
    window_->ContentView()->AddSubview(recorder_);
    stepper_->SetTarget(recorder_.get());
    stepper_->SetAction("step:");
    stepper_->SetMinValue(1);
    stepper_->SetMaxValue(3);
    stepper_->SetDoubleValue(2);
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override { window_->Close(); }
  gfx::Point Half(bool up) {
    const gfx::Rect b = stepper_->Bounds();
    // Two points in from the top or bottom edge: y is 2 or 19 in a stepper 21 high, well clear of
    // the middle line at 10.5.
    return stepper_->ConvertPointToView(gfx::Point{b.MidX(), up ? 2 : b.MaxY() - 2}, nullptr);
  }

  // Declared first so that the virtual clock is in place before the window and the stepper are
  // built, and is given up after they are destroyed.
  ScopedRestore clock_ = runloop::Main().UseVirtualClockForTesting();
  std::shared_ptr<Window> window_ =
      std::make_shared<Window>(gfx::Rect(0, 0, 200, 100), kWindowStyleTitled);
  std::shared_ptr<Stepper> stepper_ = std::make_shared<Stepper>(gfx::Rect(10, 10, 13, 21));
  std::shared_ptr<StepRecorder> recorder_ = std::make_shared<StepRecorder>();
};

TEST_F(StepperTest, HalvesStepWithinTheRangeWithoutWrappingAndFitTheirNaturalSize) {
  PostMouseClick(*window_, Half(true));
  runloop::Main().RunUntilIdle();
  PostMouseClick(*window_, Half(true));  // already at the maximum
  runloop::Main().RunUntilIdle();
  for (int i = 0; i < 3; ++i) {
    PostMouseClick(*window_, Half(false));
    runloop::Main().RunUntilIdle();
  }
  // From 2, the two upper clicks give 3 and a clamped 3; the three lower ones give 2, 1 and a
  // clamped 1.
  EXPECT_EQ((std::vector<double>{3, 3, 2, 1, 1}), recorder_->values);
  stepper_->SetDoubleValue(9);
  EXPECT_EQ(3, stepper_->DoubleValue());
  stepper_->SetFrameSize(gfx::Size{40, 40});
  stepper_->SizeToFit();
  EXPECT_EQ((gfx::Size{13, 21}), stepper_->Frame().size);
}

TEST_F(StepperTest, AHeldHalfRepeatsOnTheRunLoopClockUntilReleased) {
  // The fixture's maximum of 3 would hide the repeats, as the first step from 2 already reaches
  // it.
  stepper_->SetMaxValue(100);
  PostMouseDown(*window_, Half(true));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<double>{3}, recorder_->values);
  runloop::Main().AdvanceClockForTesting(kStepperRepeatDelayMs);
  runloop::Main().RunUntilIdle();
  runloop::Main().AdvanceClockForTesting(kStepperRepeatIntervalMs);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<double>{3, 4, 5}), recorder_->values);
  PostMouseUp(*window_, Half(true));
  runloop::Main().RunUntilIdle();
  // Time for ten more repeats passes. A timer that outlived the release would move the value
  // beyond 5.
  runloop::Main().AdvanceClockForTesting(10 * kStepperRepeatIntervalMs);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(5, stepper_->DoubleValue());
}

}  // namespace
}  // namespace appkit
