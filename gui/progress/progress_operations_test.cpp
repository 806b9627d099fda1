/*
 * Runs a progress bar in a test window through the three operations and checks its value and
 * animation phase.
 */
#include "gui/progress/progress_operations.h"

#include <gtest/gtest.h>

#include "gui/byid/control_creation.h"
#include "gui/controls/progress_bar.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr int kBarId = 801;

TEST(ProgressOperationsTest, AFractionShowsAsPercentAndIndeterminateOffStopsTheAnimation) {
  // With the virtual clock the animation moves only when step advances the time, so the phase
  // checks do not depend on real time.
  const ScopedRestore virtualClock = runloop::Main().UseVirtualClockForTesting(0);
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(300, 100, appkit::kWindowStyleTitled, false, nullptr);
  CreateProgressBar(&window, kBarId, 10, 10, 200);
  auto* bar = static_cast<LCocoaProgressBarImpl*>(window.GetControlView(kBarId));
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(bar->IsFlipped());
  ProgressSetValue(&window, kBarId, 0.5);
  EXPECT_EQ(50, bar->doubleValue());
  // The bar must still show 50, not 90, after a call for an id that no control has.
  ProgressSetValue(&window, kBarId + 1, 0.9);  // no such bar: nothing
  EXPECT_EQ(50, bar->doubleValue());

  ProgressSetIndeterminate(&window, kBarId);
  // The starting phase is taken as found: one step must add 1, and a step after clearing must add
  // nothing.
  const int phase = bar->AnimationPhase();
  auto step = [] {
    runloop::Main().AdvanceClockForTesting(appkit::ProgressIndicator::kAnimationStepMs);
    runloop::Main().RunUntilIdle();
  };
  step();
  EXPECT_EQ(phase + 1, bar->AnimationPhase());
  ProgressClearIndeterminate(&window, kBarId);
  EXPECT_FALSE(bar->indeterminate());
  step();
  EXPECT_EQ(phase + 1, bar->AnimationPhase());
  window.Destroy();
  runloop::Main().ResetForTesting();
}

}  // namespace
