/*
 * Checks the timer map against the real main loop, with time moved by hand through a virtual
 * clock. Each test arms timers, advances the clock and compares the recorded string of fired ids,
 * or counts the timers installed in the loop. The loop is shared by all tests, so TearDown resets
 * it before it restores the clock.
 */
#include "gui/timers/timer_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace {

// Appends each fired id and a space, so one string shows both order and number of firings. The
// hook runs after the id is recorded.
class Timers : public LTimerMap {
 public:
  void OnTimer(int32_t id) override {
    fired += std::to_string(id) + " ";
    if (onTimer)
      onTimer(id);
  }
  std::string fired;
  std::function<void(int32_t)> onTimer;
};

// Timers on the main loop, driven by its virtual clock.
class TimerMapTest : public ::testing::Test {
 protected:
  void SetUp() override { virtualClock_ = loop.UseVirtualClockForTesting(); }
  void TearDown() override {
    loop.ResetForTesting();
    virtualClock_.Restore();
  }
  void Advance(int64_t ms) {
    loop.AdvanceClockForTesting(ms);
    loop.RunUntilIdle();
  }
  runloop::Loop& loop = runloop::Main();
  ScopedRestore virtualClock_;
};

TEST_F(TimerMapTest, RearmingMovesTheFireTimeWithoutASecondTimer) {
  Timers timers;
  timers.SetTimer(1, 100);
  Advance(60);
  timers.SetTimer(1, 100);  // now due at 160
  EXPECT_EQ(1u, loop.InstalledTimerCountForTesting());
  Advance(99);
  EXPECT_EQ("", timers.fired);
  Advance(1);
  EXPECT_EQ("1 ", timers.fired);
  Advance(1000);
  EXPECT_EQ("1 ", timers.fired);                        // one shot
  EXPECT_EQ(1u, loop.InstalledTimerCountForTesting());  // fired, still installed

  timers.SetTimer(1, 10);  // a fired timer is armed again
  Advance(10);
  EXPECT_EQ("1 1 ", timers.fired);
  EXPECT_EQ(1u, loop.InstalledTimerCountForTesting());
}

TEST_F(TimerMapTest, ZeroDelayFiresOnTheNextPassInIdOrderOfDeadlines) {
  Timers timers;
  timers.SetTimer(7, 0);
  timers.SetTimer(3, 5);
  // Only id 7 is due at time 0. It fires before id 3 though its id is larger, as the deadline
  // decides.
  EXPECT_EQ(runloop::RunResult::kHandledSource, loop.RunFor(0, true));
  EXPECT_EQ("7 ", timers.fired);
  Advance(5);
  EXPECT_EQ("7 3 ", timers.fired);
}

TEST_F(TimerMapTest, OnTimerMayKillOrRearmItsOwnId) {
  Timers timers;
  int periodic = 0;
  timers.onTimer = [&](int32_t id) {
    if (id == 1)
      timers.KillTimer(1);
    if (id == 2 && ++periodic < 3)
      timers.SetTimer(2, 10);
  };
  timers.SetTimer(1, 10);
  timers.SetTimer(2, 10);
  // At 10 both fire and id 1 kills itself. Id 2 arms itself again at 10 and 20 but not at 30, when
  // periodic reaches 3, so the last two rounds add nothing.
  for (int i = 0; i < 5; ++i)
    Advance(10);
  EXPECT_EQ("1 2 2 2 ", timers.fired);
  EXPECT_EQ(1u, loop.InstalledTimerCountForTesting());  // only id 2 is left
}

TEST_F(TimerMapTest, NegativeIdsAndUnknownIdsAreIgnored) {
  Timers timers;
  timers.SetTimer(-1, 0);
  timers.KillTimer(-1);
  timers.KillTimer(42);
  EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
  // Zero is the lowest valid id, and killing -5 leaves it armed.
  timers.SetTimer(0, 5);
  timers.KillTimer(-5);
  Advance(5);
  EXPECT_EQ("0 ", timers.fired);
}

TEST_F(TimerMapTest, KillAllAndDestructionRemoveEveryTimer) {
  {
    Timers timers;
    timers.SetTimer(1, 5);
    timers.SetTimer(2, 5);
    timers.KillAll();
    EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
    Advance(5);
    EXPECT_EQ("", timers.fired);
    // Left armed on purpose, so that the destructor has a timer to remove.
    timers.SetTimer(3, 5);
  }
  EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
  Advance(5);  // nothing left that could reach the destroyed map
}

TEST_F(TimerMapTest, TimersArmedOnAWorkerFireOnTheMainThread) {
  Timers timers;
  bool onMain = false;
  timers.onTimer = [&](int32_t) {
    onMain = runloop::IsMainThread();
    // Ends the loop.Run() below, which the main thread is in when the timer fires.
    loop.Stop();
  };
  std::thread worker([&] {
    timers.SetTimer(4, 20);
    loop.AdvanceClockForTesting(20);
  });
  loop.Run();
  // A thread must be joined before its object is destroyed, and the worker uses locals of this
  // test.
  worker.join();
  EXPECT_EQ("4 ", timers.fired);
  EXPECT_TRUE(onMain);
}

}  // namespace
