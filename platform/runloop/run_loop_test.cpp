#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/testing/scoped_restore.h"

namespace runloop {
namespace {

// A loop of the test's own, on the virtual clock.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override { virtualClock_ = loop.UseVirtualClockForTesting(1000); }
  Loop loop;
  ScopedRestore virtualClock_;
  std::string trace;
};

TEST_F(LoopTest, ZeroDelayTimerFiresOnTheNextPass) {
  loop.Post([&] {
    trace += "post ";
    loop.AddTimer(0, [&](TimerId) { trace += "timer "; });
    loop.Post([&] { trace += "post2 "; });
  });
  // The pass that ran the first block does not run what it armed or posted.
  EXPECT_EQ(RunResult::kHandledSource, loop.RunFor(kForever, true));
  EXPECT_EQ("post ", trace);
  EXPECT_EQ(2, loop.RunUntilIdle());
  EXPECT_EQ("post post2 timer ", trace);
}

TEST_F(LoopTest, TimerFiresWhenTheVirtualClockReachesIt) {
  loop.AddTimer(2200, [&](TimerId) { trace += "2200 "; });
  loop.AddTimer(700, [&](TimerId) { trace += "700 "; });
  loop.AddTimer(700, [&](TimerId) { trace += "700b "; });
  loop.AdvanceClockForTesting(699);
  EXPECT_EQ(0, loop.RunUntilIdle());
  loop.AdvanceClockForTesting(1);
  loop.RunUntilIdle();
  EXPECT_EQ("700 700b ", trace);
  loop.AdvanceClockForTesting(1499);
  loop.RunUntilIdle();
  EXPECT_EQ("700 700b ", trace);
  loop.AdvanceClockForTesting(1);
  loop.RunUntilIdle();
  EXPECT_EQ("700 700b 2200 ", trace);
}

TEST_F(LoopTest, FiredTimerStaysInstalledUntilRearmedOrRemoved) {
  int fired = 0;
  TimerId id = loop.AddTimer(10, [&](TimerId) { ++fired; });
  loop.AdvanceClockForTesting(10);
  loop.RunUntilIdle();
  loop.AdvanceClockForTesting(1000);
  loop.RunUntilIdle();
  EXPECT_EQ(1, fired);
  EXPECT_EQ(1u, loop.InstalledTimerCountForTesting());

  // Re-arming moves the fire time, also while still armed.
  ASSERT_TRUE(loop.SetTimerNextFire(id, 50));
  ASSERT_TRUE(loop.SetTimerNextFire(id, 100));
  loop.AdvanceClockForTesting(99);
  loop.RunUntilIdle();
  EXPECT_EQ(1, fired);
  loop.AdvanceClockForTesting(1);
  loop.RunUntilIdle();
  EXPECT_EQ(2, fired);

  EXPECT_TRUE(loop.SetTimerNextFire(id, 5));
  loop.RemoveTimer(id);
  loop.AdvanceClockForTesting(5);
  loop.RunUntilIdle();
  EXPECT_EQ(2, fired);
  EXPECT_FALSE(loop.SetTimerNextFire(id, 5));
  EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
}

TEST_F(LoopTest, PostDelayedRunsOnceAndUninstalls) {
  int runs = 0;
  loop.PostDelayed(30, [&] { ++runs; });
  loop.AdvanceClockForTesting(30);
  loop.RunUntilIdle();
  loop.AdvanceClockForTesting(30);
  loop.RunUntilIdle();
  EXPECT_EQ(1, runs);
  EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
}

TEST_F(LoopTest, TimerMayRemoveItselfInItsCallback) {
  TimerId self = 0;
  int fired = 0;
  self = loop.AddTimer(1, [&](TimerId id) {
    EXPECT_EQ(self, id);
    ++fired;
    loop.RemoveTimer(id);
  });
  loop.AdvanceClockForTesting(1);
  loop.RunUntilIdle();
  EXPECT_EQ(1, fired);
  EXPECT_EQ(0u, loop.InstalledTimerCountForTesting());
}

TEST_F(LoopTest, RunForReturnsAfterOneSource) {
  loop.Post([&] { trace += "a"; });
  loop.Post([&] { trace += "b"; });
  EXPECT_EQ(RunResult::kHandledSource, loop.RunFor(kForever, true));
  EXPECT_EQ("a", trace);
  EXPECT_EQ(RunResult::kHandledSource, loop.RunFor(kForever, true));
  EXPECT_EQ("ab", trace);
}

TEST_F(LoopTest, RunForTimesOutOnTheVirtualClock) {
  // The only source moves the clock past the run's end; the run then reports its time-out.
  loop.AddTimer(40, [&](TimerId) { loop.AdvanceClockForTesting(100); });
  loop.PostDelayed(0, [&] { loop.AdvanceClockForTesting(40); });
  EXPECT_EQ(RunResult::kTimedOut, loop.RunFor(100, false));
  EXPECT_EQ(1140, loop.NowMs());
}

TEST_F(LoopTest, StopEndsOnlyTheInnermostRun) {
  loop.Post([&] {
    trace += "outer ";
    loop.Post([&] {
      trace += "inner-post ";
      EXPECT_EQ(2, loop.RunDepth());
      loop.Stop();
    });
    EXPECT_EQ(RunResult::kStopped, loop.RunFor(kForever, false));
    trace += "nested-returned ";
    loop.Post([&] { loop.Stop(); });
  });
  loop.Run();
  EXPECT_EQ("outer inner-post nested-returned ", trace);
  EXPECT_EQ(0, loop.RunDepth());
}

TEST_F(LoopTest, FdWatchOnAPipeWakesTheLoop) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  char got = 0;
  WatchId watch = loop.AddFdWatch(fds[0], POLLIN, [&](int fd, short revents) {
    EXPECT_TRUE(revents & POLLIN);
    ASSERT_EQ(1, read(fd, &got, 1));
    loop.Stop();
  });
  std::thread writer([&] { ASSERT_EQ(1, write(fds[1], "x", 1)); });
  loop.Run();  // returns only through the watch's Stop
  writer.join();
  EXPECT_EQ('x', got);
  loop.RemoveFdWatch(watch);
  close(fds[0]);
  close(fds[1]);
}

// A block that posts itself again keeps the queue from ever emptying (a picture drawn slower than
// its frames arrive); a descriptor made ready meanwhile is still served within a few runs, as the
// application's event loop runs them: one source each.
TEST_F(LoopTest, BlocksPostedWithoutEndDoNotKeepAReadyDescriptorWaiting) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  bool read = false;
  WatchId watch = loop.AddFdWatch(fds[0], POLLIN, [&](int fd, short) {
    char got;
    ASSERT_EQ(1, ::read(fd, &got, 1));
    read = true;
  });
  int blocks = 0;
  bool flooding = true;
  std::function<void()> again = [&] {
    ++blocks;
    if (!flooding)
      return;
    loop.Post(again);
    loop.Post(again);  // more come than run
  };
  loop.Post(again);
  for (int i = 0; i < 5; ++i)
    (void)loop.RunFor(kForever, /*returnAfterSource=*/true);
  ASSERT_EQ(1, write(fds[1], "x", 1));
  int runs = 0;
  while (!read && runs < 1000) {
    (void)loop.RunFor(kForever, /*returnAfterSource=*/true);
    ++runs;
  }
  EXPECT_TRUE(read) << "the pipe waited through " << runs << " runs of " << blocks << " blocks";
  flooding = false;
  (void)loop.RunUntilIdle();
  loop.RemoveFdWatch(watch);
  close(fds[0]);
  close(fds[1]);
}

// Runs of whole passes that each outlast their time (a window drawn more slowly than its run's
// slice, as the X11 tests' waits run the loop in slices of 20 ms) still read the descriptors: a
// pass is followed by a poll also when the deadline passed during it.
TEST_F(LoopTest, RunsShorterThanTheirPassesStillServeAReadyDescriptor) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  bool read = false;
  WatchId watch = loop.AddFdWatch(fds[0], POLLIN, [&](int fd, short) {
    char got;
    ASSERT_EQ(1, ::read(fd, &got, 1));
    read = true;
  });
  bool drawing = true;
  std::function<void()> slowDraw = [&] {
    loop.AdvanceClockForTesting(50);  // longer than the run
    if (drawing)
      loop.Post(slowDraw);
  };
  loop.Post(slowDraw);
  ASSERT_EQ(1, write(fds[1], "x", 1));
  int runs = 0;
  while (!read && runs < 100) {
    EXPECT_EQ(RunResult::kTimedOut, loop.RunFor(20, /*returnAfterSource=*/false));
    ++runs;
  }
  EXPECT_TRUE(read) << "the pipe waited through " << runs << " runs";
  EXPECT_LE(runs, 2);
  drawing = false;
  (void)loop.RunUntilIdle();
  loop.RemoveFdWatch(watch);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(LoopTest, BlockingPostReturnsAfterTheBlockRan) {
  std::atomic<int> seenByWorker{0};
  int value = 0;
  std::thread worker([&] {
    loop.PostAndWait([&] { value = 42; });
    seenByWorker = value;  // safe to read: the block ran before PostAndWait returned
    loop.Stop();
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(42, seenByWorker.load());

  // On the owning thread the block runs at once.
  loop.PostAndWait([&] { value = 7; });
  EXPECT_EQ(7, value);
}

TEST_F(LoopTest, PostsFromOtherThreadsWakeABlockedRunInOrder) {
  constexpr int kPosts = 200;
  std::string seen;
  std::thread worker([&] {
    for (int i = 0; i < kPosts; ++i)
      loop.Post([&seen, i] { seen += std::to_string(i) + ","; });
    loop.Stop();
  });
  loop.Run();
  worker.join();
  std::string expected;
  for (int i = 0; i < kPosts; ++i)
    expected += std::to_string(i) + ",";
  EXPECT_EQ(expected, seen);
}

TEST_F(LoopTest, AdvanceFromAnotherThreadWakesAWaitingTimer) {
  bool fired = false;
  loop.AddTimer(500, [&](TimerId) {
    fired = true;
    loop.Stop();
  });
  std::thread clock([&] { loop.AdvanceClockForTesting(500); });
  loop.Run();
  clock.join();
  EXPECT_TRUE(fired);
}

TEST(MainLoop, MainThreadIsRecognised) {
  EXPECT_TRUE(IsMainThread());
  EXPECT_TRUE(Main().IsLoopThread());
  bool workerIsMain = true;
  bool workerOwnsMain = true;
  std::thread worker([&] {
    workerIsMain = IsMainThread();
    workerOwnsMain = Main().IsLoopThread();
  });
  worker.join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_FALSE(workerOwnsMain);
}

// The ids are kept per thread; a fork's child has its own. A worker that knows it is not the main
// thread forks: in the child it is the only thread, so the main one.
TEST(MainLoop, AWorkerThatForksIsTheMainThreadOfItsChild) {
  bool workerIsMain = true;
  int childStatus = -1;
  std::thread worker([&] {
    workerIsMain = IsMainThread();
    const pid_t child = fork();
    if (child == 0)
      _exit(IsMainThread() ? 0 : 1);
    if (child > 0)
      (void)waitpid(child, &childStatus, 0);
  });
  worker.join();
  EXPECT_FALSE(workerIsMain);
  ASSERT_TRUE(WIFEXITED(childStatus)) << "the child did not end by itself";
  EXPECT_EQ(WEXITSTATUS(childStatus), 0) << "the child did not find itself the main thread";
}

TEST(MainLoop, RealClockTimerFires) {
  Loop& loop = Main();
  bool fired = false;
  loop.AddTimer(5, [&](TimerId id) {
    fired = true;
    loop.RemoveTimer(id);
    loop.Stop();
  });
  loop.Run();
  EXPECT_TRUE(fired);
  loop.ResetForTesting();
}

}  // namespace
}  // namespace runloop

namespace runloop {
namespace {

// Running the main loop, or adding a before-wait hook to it, from a worker would race with the
// main thread's own runs: the check stops the process instead.
TEST(LoopDeathTest, RunningTheMainLoopOffTheMainThreadStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([] { Main().RunUntilIdle(); }).join(), "check failed: IsLoopThread");
  EXPECT_DEATH(std::thread([] { Main().AddBeforeWaitHook([] {}); }).join(),
               "check failed: IsLoopThread");
  // On the main thread the same calls are fine.
  Main().RunUntilIdle();
}

}  // namespace
}  // namespace runloop
