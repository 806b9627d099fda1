#include "core/threads/thread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/testing/scoped_restore.h"

namespace {

// A thread whose body the test supplies; exposes the protected state the tests look at.
class TestThread : public LThread {
 public:
  explicit TestThread(void (*body)(TestThread*) = nullptr) : body_(body) {}
  ~TestThread() override { StopAndWait(); }
  void Run() override {
    runs.fetch_add(1);
    self = pthread_self();
    if (body_)
      body_(this);
  }
  bool StopRequested() { return stopSignal.IsSet(); }
  // Lets a Start that waits for a run which never comes go on, so that a failing test ends.
  void ReleaseAStuckStart() { endedSignal.Set(); }
  int stopFd() const { return stopSignal.readFd; }
  std::atomic<int> runs{0};
  std::atomic<pthread_t> self{0};
  LSignalObject gate;     // bodies wait on it when the test must hold them
  LSignalObject reached;  // bodies set it when they got somewhere

 private:
  void (*body_)(TestThread*);
};

void WaitForGate(TestThread* thread) {
  thread->reached.Set();
  thread->gate.Wait(-1);
}

void WaitForStop(TestThread* thread) {
  thread->reached.Set();
  thread->Sleep();
}

TEST(ThreadWaits, StopWinsAndTimeOutsReportTwo) {
  TestThread thread;  // never started: the waits are plain polls on its stop signal
  LSignalObject other;

  EXPECT_FALSE(thread.Sleep(0));
  EXPECT_FALSE(thread.IsCancelled());
  EXPECT_EQ(kWaitTimedOut, thread.WaitFd(other, 0));
  other.Set();
  EXPECT_EQ(kWaitReady, thread.WaitFd(other, 0));

  thread.RequestStop();
  EXPECT_TRUE(thread.Sleep(0));
  EXPECT_TRUE(thread.Sleep());
  EXPECT_TRUE(thread.IsCancelled());
  EXPECT_EQ(kWaitCancelled, thread.WaitFd(other, 0));  // both ready: stop wins
  EXPECT_EQ(kWaitCancelled, thread.WaitFd(other));
}

TEST(ThreadWaits, SetWaitAppendsTheStopDescriptorEachTime) {
  TestThread thread;
  LSignalObject a;
  LPollSet set;
  EXPECT_TRUE(set.Add(a.readFd));
  EXPECT_EQ(kWaitTimedOut, thread.WaitFds(&set, 0));
  EXPECT_EQ(kWaitTimedOut, thread.WaitFds(&set, 0));
  ASSERT_EQ(3u, set.count);
  EXPECT_EQ(thread.stopFd(), set.entries[1].fd);
  EXPECT_EQ(thread.stopFd(), set.entries[2].fd);
  a.Set();
  EXPECT_EQ(kWaitReady, thread.WaitFds(&set, 0));
  thread.RequestStop();
  EXPECT_EQ(kWaitCancelled, thread.WaitFds(&set));

  // A full set is polled as it is, its last entry taken as the stop entry.
  LPollSet full;
  LSignalObject last;
  for (uint64_t i = 0; i + 1 < LPollSet::kCapacity; ++i)
    EXPECT_TRUE(full.Add(a.readFd));
  EXPECT_TRUE(full.Add(last.readFd));
  TestThread fresh;
  fresh.RequestStop();
  EXPECT_EQ(kWaitReady, fresh.WaitFds(&full, 0));  // a is ready, "stop entry" is not
  EXPECT_EQ(LPollSet::kCapacity, full.count);
  last.Set();
  EXPECT_EQ(kWaitCancelled, fresh.WaitFds(&full, 0));
}

TEST(Thread, StopAndWaitOnANeverStartedThreadReturnsAtOnce) {
  TestThread thread;
  thread.StopAndWait();
  EXPECT_EQ(0, thread.runs.load());
  EXPECT_FALSE(thread.IsStarted());
}

TEST(Thread, StartRunsOnceAtATimeAndAgainAfterTheEnd) {
  TestThread thread(WaitForGate);
  thread.Start();
  EXPECT_TRUE(thread.IsStarted());
  thread.reached.Wait(-1);
  thread.Start();  // still running: nothing
  thread.gate.Set();
  thread.StopAndWait();
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_EQ(1, thread.runs.load());

  thread.Start();  // the earlier run ended: a new one starts, with stop reset
  thread.StopAndWait();
  EXPECT_EQ(2, thread.runs.load());
}

TEST(Thread, RunWaitingForStopEndsOnRequest) {
  TestThread thread(WaitForStop);
  thread.Start();
  thread.reached.Wait(-1);
  EXPECT_TRUE(thread.IsStarted());
  thread.StopAndWait();
  EXPECT_FALSE(thread.IsStarted());
}

// Ignores stop for 200 ms, then records that it finished. It has no destructor of its own, so
// the base destructor is what waits.
class StubbornThread : public LThread {
 public:
  explicit StubbornThread(std::atomic<bool>* finished) : finished_(finished) {}
  void Run() override {
    std::atomic<bool>* finished = finished_;  // nothing of the derived part is used after this
    entered.Set();
    stopSignal.Wait(-1);  // waits for the stop, then ignores it
    timespec pause = {0, 200 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0) {
    }
    finished->store(true);
  }
  LSignalObject entered;

 private:
  std::atomic<bool>* finished_;
};

TEST(Thread, DestroyingWaitsForARunThatIgnoresStop) {
  std::atomic<bool> finished{false};
  auto* thread = new StubbornThread(&finished);
  thread->Start();
  thread->entered.Wait(-1);  // Run has been entered
  delete thread;             // requests stop, then must wait until Run has returned
  EXPECT_TRUE(finished.load());
}

// The ending of the first run of the restart test: it holds its ended signal back until the
// second Start is on its way, and then a little longer, so that a Start that did not wait for it
// would reset the signal first and have the late set land on the new run.
std::atomic<bool> g_secondStartComing{false};
std::atomic<bool> g_firstEndReleased{false};

void HoldFirstEnd() {
  if (g_firstEndReleased.load())
    return;
  for (int i = 0; i < 10000 && !g_secondStartComing.load(); ++i)
    usleep(1000);
  usleep(50 * 1000);
  g_firstEndReleased = true;
}

// The second run waits for its stop and then takes a moment before it ends.
void EndsSlowlyAfterTheFirstRun(TestThread* thread) {
  if (thread->runs.load() == 1)
    return;
  thread->reached.Set();
  (void)thread->Sleep();
  usleep(20 * 1000);
}

// A thread started again the moment its run before cleared its state, before that run set its
// ended signal: a StopAndWait of the new run still waits until the new run has ended.
TEST(Thread, AStopAfterARestartWaitsForTheNewRun) {
  g_secondStartComing = false;
  g_firstEndReleased = false;
  const ScopedRestore hold = LThread::BeforeEndedSignalForTesting(HoldFirstEnd);
  TestThread thread(EndsSlowlyAfterTheFirstRun);
  thread.Start();
  for (int i = 0; i < 10000 && thread.IsStarted(); ++i)
    usleep(1000);
  ASSERT_FALSE(thread.IsStarted()) << "the first run did not end within 10 s";
  g_secondStartComing = true;
  thread.Start();
  ASSERT_TRUE(thread.reached.Wait(10000)) << "the second run did not begin within 10 s";
  for (int i = 0; i < 10000 && !g_firstEndReleased.load(); ++i)
    usleep(1000);
  ASSERT_TRUE(g_firstEndReleased.load()) << "the first run's end was not let go within 10 s";
  usleep(10 * 1000);  // the first run's set follows its release at once
  thread.StopAndWait();
  EXPECT_FALSE(thread.IsStarted()) << "StopAndWait returned while the second run went on";
  EXPECT_EQ(2, thread.runs.load());
}

TEST(Thread, FailedCreationLeavesNothingStartedAndTheLockFree) {
  TestThread thread(WaitForGate);
  const ScopedRestore noThread = LThread::FailNextCreateForTesting();
  thread.Start();
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_EQ(0, thread.runs.load());
  thread.StopAndWait();  // nothing to wait for

  // Another thread can take the lock: it starts the run.
  std::thread other([&] { thread.Start(); });
  other.join();
  thread.reached.Wait(-1);
  EXPECT_TRUE(thread.IsStarted());
  thread.gate.Set();
  thread.StopAndWait();
  EXPECT_EQ(1, thread.runs.load());
}

// A run ended, then a Start whose thread could not be created: the next Start still launches a
// run rather than waiting for the end of the run that never began.
TEST(Thread, AStartAfterAFailedCreationThatFollowedARunLaunchesTheRun) {
  TestThread thread(WaitForGate);
  thread.gate.Set();
  thread.Start();
  thread.StopAndWait();
  {
    const ScopedRestore noThread = LThread::FailNextCreateForTesting();
    thread.Start();
  }
  ASSERT_FALSE(thread.IsStarted());
  thread.gate.Reset();
  thread.reached.Reset();
  LSignalObject startReturned;
  std::thread starter([&] {
    thread.Start();
    startReturned.Set();
  });
  const bool returned = startReturned.Wait(10000);
  if (!returned)
    thread.ReleaseAStuckStart();
  starter.join();
  EXPECT_TRUE(returned) << "the Start after the failed one did not return within 10 s";
  EXPECT_TRUE(thread.reached.Wait(10000)) << "no run began within 10 s of the Start";
  thread.gate.Set();
  thread.StopAndWait();
  EXPECT_EQ(2, thread.runs.load());
}

// The count the program's end looks at: a failed start never counts, a run counts while a bounded
// stop gives up on it, and stops counting once it has ended.
TEST(Thread, RunsInProgressCountsARunUntilItHasEnded) {
  const int before = LThread::RunsInProgress();
  TestThread thread(WaitForGate);
  {
    const ScopedRestore noThread = LThread::FailNextCreateForTesting();
    thread.Start();
  }
  EXPECT_EQ(before, LThread::RunsInProgress());
  thread.Start();
  thread.reached.Wait(-1);
  EXPECT_EQ(before + 1, LThread::RunsInProgress());
  EXPECT_FALSE(thread.StopAndWaitFor(50));  // the run waits for its gate, not for the stop
  EXPECT_EQ(before + 1, LThread::RunsInProgress());
  thread.gate.Set();
  thread.StopAndWait();
  // The count drops just after the ended signal, the run's last use of its object.
  for (int waitedMs = 0; LThread::RunsInProgress() != before && waitedMs < 10000; ++waitedMs)
    usleep(1000);
  EXPECT_EQ(before, LThread::RunsInProgress()) << "the ended run still counts after 10 s";
}

TEST(ThreadPriority, ThreadsKeepTheirLogicalPriority) {
  EXPECT_EQ(LThread::kPriorityNormal, LThread::GetThreadPriority(pthread_self()));

  TestThread idle;
  idle.SetPriority(LThread::kPriorityRealTime);  // not started: does nothing
  int policy;
  sched_param param;
  ASSERT_EQ(0, pthread_getschedparam(pthread_self(), &policy, &param));
  EXPECT_EQ(SCHED_OTHER, policy);

  TestThread thread(WaitForGate);
  thread.Start(LThread::kPriorityHigh);
  thread.reached.Wait(-1);
  pthread_t self = thread.self.load();
  EXPECT_EQ(LThread::kPriorityHigh, LThread::GetThreadPriority(self));
  for (int priority : {LThread::kPriorityLow, LThread::kPriorityNormal, LThread::kPriorityRealTime,
                       LThread::kPriorityHigh}) {
    thread.SetPriority(priority);
    EXPECT_EQ(priority, LThread::GetThreadPriority(self));
  }

  thread.SetPriority(LThread::kPriorityRealTime);
  ASSERT_EQ(0, pthread_getschedparam(self, &policy, &param));
  rlimit limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_RTPRIO, &limit));
  if (limit.rlim_cur == 0) {
    EXPECT_EQ(SCHED_OTHER, policy);  // no real-time priority granted: stays ordinary
  } else {
    EXPECT_EQ(SCHED_FIFO, policy);
  }
  thread.SetPriority(LThread::kPriorityNormal);
  ASSERT_EQ(0, pthread_getschedparam(self, &policy, &param));
  EXPECT_EQ(SCHED_OTHER, policy);

  thread.gate.Set();
  thread.StopAndWait();
}

}  // namespace
