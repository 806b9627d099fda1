/*
 * Checks descriptor waits against a signal object's pipe, and checks that a sleep keeps its full
 * length while a second thread keeps interrupting it.
 */
#include "core/threads/default_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <thread>

namespace {

TEST(DefaultWait, DescriptorWaits) {
  LDefaultWait wait;
  LSignalObject signal;
  LPollSet set;
  EXPECT_FALSE(wait.IsCancelled());
  EXPECT_EQ(kWaitTimedOut, wait.WaitFds(&set));  // empty: at once, even without a time-out
  EXPECT_EQ(kWaitTimedOut, wait.WaitFd(signal, 0));
  EXPECT_TRUE(set.Add(signal.readFd));
  EXPECT_EQ(kWaitTimedOut, wait.WaitFds(&set, 0));
  signal.Set();
  EXPECT_EQ(kWaitReady, wait.WaitFd(signal));
  // The signal still reads as ready after the wait before it, because polling takes nothing out of
  // the pipe.
  EXPECT_EQ(kWaitReady, wait.WaitFds(&set));
}

std::atomic<int> g_interruptions{0};
void CountInterruption(int) {
  g_interruptions.fetch_add(1);
}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds: 2 s and 345,678,901 ns give 2345.
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

TEST(DefaultWait, SleepResumesAfterSignals) {
  struct sigaction action = {};
  action.sa_handler = CountInterruption;  // no SA_RESTART: nanosleep returns EINTR
  struct sigaction saved;
  // The handler must be in place before the interrupter starts, since the default action of
  // SIGUSR1 ends the process.
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &saved));

  constexpr int kSleepMs = 300;
  std::atomic<bool> done{false};
  pthread_t sleeper = pthread_self();
  std::thread interrupter([&] {
    while (!done.load()) {
      pthread_kill(sleeper, SIGUSR1);
      // A 20 ms pause allows roughly 15 signals during the 300 ms sleep, well above the more than
      // one expected below.
      timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  });
  LDefaultWait wait;
  int64_t start = MonotonicMs();
  EXPECT_FALSE(wait.Sleep(kSleepMs));
  int64_t slept = MonotonicMs() - start;
  done = true;
  // Joining before the old action is restored ensures that no further SIGUSR1 is sent once the
  // counting handler is gone.
  interrupter.join();
  sigaction(SIGUSR1, &saved, nullptr);

  EXPECT_GT(g_interruptions.load(), 1);
  // Without resuming, the first signal would have cut the sleep short.
  EXPECT_GE(slept, kSleepMs);
}

}  // namespace
