#include "gui/waits/run_loop_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/testing_views.h"

namespace {

class RunLoopWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  void TearDown() override { runloop::Main().RunUntilIdle(); }

  // Posts a block that moves the virtual clock on by `ms` and then runs `then`.
  static void AdvanceLater(int64_t ms, std::function<void()> then = {}) {
    runloop::Main().Post([ms, then] {
      runloop::Main().AdvanceClockForTesting(ms);
      if (then)
        then();
    });
  }

  ScopedRestore clock_;
};

TEST_F(RunLoopWaitTest, TimedWaitsEndOnTheRunLoopClock) {
  // A time-out of 0 with a false condition: one pass, then timed out.
  bool met = false;
  auto condition = [&] { return met; };
  EXPECT_EQ(kWaitTimedOut, RunLoopWaitFor(condition, true, 0));

  // Not yet at 499 ms; timed out once the clock reaches 500.
  const int64_t start = runloop::Main().NowMs();
  AdvanceLater(499, [] { AdvanceLater(1); });
  EXPECT_EQ(kWaitTimedOut, RunLoopWaitFor(condition, true, 500));
  EXPECT_EQ(start + 500, runloop::Main().NowMs());

  // The condition turning true first ends the wait.
  AdvanceLater(100, [&] { met = true; });
  EXPECT_EQ(kWaitConditionMet, RunLoopWaitFor(condition, true, 500));
  // A condition that holds at once needs no pass; untimed waits end the same way.
  EXPECT_EQ(kWaitConditionMet, RunLoopWaitFor(condition, false, 0));
  met = false;
  AdvanceLater(10000, [&] { met = true; });
  EXPECT_EQ(kWaitConditionMet, RunLoopWaitFor(condition, false, 0));
}

TEST_F(RunLoopWaitTest, WaitingWhileAWindowIsOpenEndsWhenItCloses) {
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  window.Show(0, true);
  runloop::Main().RunUntilIdle();
  const int64_t start = runloop::Main().NowMs();
  AdvanceLater(300);
  EXPECT_TRUE(WaitWhileViewAttached(&window, 300)) << "still open when the time is up";
  EXPECT_EQ(start + 300, runloop::Main().NowMs());

  AdvanceLater(100, [&] { window.Destroy(); });
  EXPECT_FALSE(WaitWhileViewAttached(&window, 5000));
  EXPECT_LT(runloop::Main().NowMs(), start + 5000) << "ended by the close";
}

TEST_F(RunLoopWaitTest, PumpDropsInputForOtherWindowsWhileModal) {
  auto make = [](double x) {
    auto window =
        std::make_shared<appkit::Window>(gfx::Rect(x, 100, 200, 150), appkit::kWindowStyleTitled);
    window->SetContentView(std::make_shared<appkit::RecordingView>(gfx::Rect(0, 0, 200, 150)));
    window->MakeKeyAndOrderFront();
    return window;
  };
  auto other = make(100);
  auto modal = make(400);
  appkit::Application& app = appkit::Application::Shared();
  appkit::ModalSession session = app.BeginModalSession(modal.get());

  std::vector<std::pair<appkit::EventType, appkit::Window*>> seen;
  const appkit::MonitorId monitor =
      app.AddLocalMonitor(appkit::kAnyEventMask, [&](appkit::Event& e) {
        seen.emplace_back(e.Type(), e.GetWindow());
        return true;
      });
  bool blockRan = false;
  runloop::Main().Post([&] { blockRan = true; });
  appkit::PostMouseClick(*other, gfx::Point{20, 20});
  appkit::PostScrollWheel(*other, gfx::Point{20, 20}, 0, 1);
  appkit::PostMouseClick(*modal, gfx::Point{20, 20});
  app.PostEvent(appkit::Event::OtherEvent(appkit::EventType::kApplicationDefined, {}, 0, 0,
                                          other.get(), 1, 2, 3));
  app.PostEvent(appkit::Event::OtherEvent(appkit::EventType::kApplicationDefined, {}, 0, 0, nullptr,
                                          1, 2, 3));
  PumpPendingEvents();
  EXPECT_EQ(0u, app.PendingEventCount());
  EXPECT_EQ(1, EventPumpMarker());
  const std::vector<std::pair<appkit::EventType, appkit::Window*>> expected{
      {appkit::EventType::kLeftMouseDown, modal.get()},
      {appkit::EventType::kLeftMouseUp, modal.get()},
      {appkit::EventType::kApplicationDefined, other.get()},
      {appkit::EventType::kApplicationDefined, nullptr}};
  EXPECT_EQ(expected, seen);
  // Posted blocks are the run loop's: the wait runs them.
  EXPECT_EQ(kWaitConditionMet, RunLoopWaitFor([&] { return blockRan; }, true, 100));

  // Without a modal window everything goes through.
  app.EndModalSession(session);
  seen.clear();
  appkit::PostMouseClick(*other, gfx::Point{20, 20});
  PumpPendingEvents();
  EXPECT_EQ(2u, seen.size());
  app.RemoveMonitor(monitor);
  other->Close();
  modal->Close();
}

}  // namespace
