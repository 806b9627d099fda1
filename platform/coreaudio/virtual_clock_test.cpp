#include "platform/coreaudio/virtual_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>

namespace coreaudio {
namespace {

struct CountingListener : VirtualClock::Listener {
  int64_t RenderUntil(int64_t nowUs) override {
    lastNowUs = nowUs;
    calls++;
    return nowUs + kPeriodUs;
  }
  static constexpr int64_t kPeriodUs = 1000;
  std::atomic<int64_t> lastNowUs{0};
  std::atomic<int> calls{0};
};

void SleepMs(int64_t ms) {
  timespec step = {0, long(ms * 1000000)};
  nanosleep(&step, nullptr);
}

// With nothing attached the pacing thread sleeps until a device starts: the clock stays where it
// was, and stopping the pacer wakes it.
TEST(VirtualClock, PacesOnlyWhileAListenerIsAttached) {
  VirtualClock clock;
  clock.StartRealTimePacing();
  SleepMs(30);
  EXPECT_EQ(clock.NowUs(), 0);

  CountingListener listener;
  int64_t startUs = -1;
  clock.Attach(&listener, &startUs);
  EXPECT_EQ(startUs, 0);
  // The pacer renders the listener on its own; wait up to ten seconds for a move of the clock.
  for (int i = 0; i < 2000 && listener.lastNowUs == 0; ++i)
    SleepMs(5);
  EXPECT_GT(listener.lastNowUs, 0);
  clock.Detach(&listener);
  clock.StopRealTimePacing();

  // Stopping an idle pacer returns too.
  VirtualClock idle;
  idle.StartRealTimePacing();
  idle.StopRealTimePacing();
  EXPECT_EQ(idle.NowUs(), 0);
}

// A running device is rendered when its next period falls due, not every few milliseconds in
// between: the pacer wakes about once a period (once more when the device comes).
TEST(VirtualClock, PacingWakesWhenAPeriodFallsDue) {
  constexpr int64_t kPeriodUs = 20000;
  struct PeriodListener : VirtualClock::Listener {
    int64_t RenderUntil(int64_t nowUs) override {
      calls++;
      while (nextDueUs <= nowUs) {
        nextDueUs += kPeriodUs;
        periods++;
      }
      return nextDueUs;
    }
    int64_t nextDueUs = kPeriodUs;
    std::atomic<int> calls{0};
    std::atomic<int> periods{0};
  };
  VirtualClock clock;
  PeriodListener listener;
  int64_t startUs = -1;
  clock.Attach(&listener, &startUs);
  clock.StartRealTimePacing();
  for (int i = 0; i < 2000 && listener.periods < 10; ++i)
    SleepMs(5);
  clock.StopRealTimePacing();
  clock.Detach(&listener);
  ASSERT_GE(listener.periods, 10) << "ten periods of 20 ms did not pass within ten seconds";
  EXPECT_LE(listener.calls, listener.periods + 2);
}

// UsFor rounds up: the frames in the time it gives are the frames asked for, never one fewer.
TEST(VirtualClock, TheTimeOfSomeFramesHoldsThemAll) {
  for (int64_t rateHz : {8000, 22050, 44100, 48000, 96000}) {
    for (int64_t frames : {int64_t{1}, int64_t{512}, int64_t{1023}, int64_t{44100 * 3600 + 7}}) {
      const int64_t us = VirtualClock::UsFor(frames, rateHz);
      EXPECT_EQ(frames, VirtualClock::FramesIn(us, rateHz)) << frames << " at " << rateHz;
      EXPECT_EQ(frames - 1, VirtualClock::FramesIn(us - 1, rateHz)) << frames << " at " << rateHz;
    }
  }
}

}  // namespace
}  // namespace coreaudio
