#include "platform/coreaudio/virtual_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>

namespace coreaudio {
namespace {

struct CountingListener : VirtualClock::Listener {
  void RenderUntil(int64_t nowUs) override {
    lastNowUs = nowUs;
    calls++;
  }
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

}  // namespace
}  // namespace coreaudio
