/*
 * Checks that a worker's post waits in the main loop's queue while a main-thread post is delivered
 * at once. The test body is itself the main thread, so it decides when queued deliveries run.
 * Except in the nested-run test, workers are joined before the loop runs, so the queue's content
 * is known.
 */
#include "core/threads/thread_queued_notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/runloop/run_loop.h"

namespace {

class Counter : public LThreadQueuedNotify {
 public:
  void OnNotify() override {
    ++calls;
    if (onNotify)
      onNotify();
  }
  int calls = 0;
  std::function<void()> onNotify;
};

class ThreadQueuedNotifyTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().ResetForTesting(); }
  runloop::Loop& loop = runloop::Main();
};

TEST_F(ThreadQueuedNotifyTest, PostsQueuedBeforeDestroyNeverArrive) {
  auto* counter = new Counter;
  std::thread worker([&] {
    for (int i = 0; i < 10; ++i)
      counter->Post();
  });
  worker.join();
  counter->DestroyNotify();
  // By now the link is gone, so this post returns without queueing anything; the ten earlier ones
  // are still queued but find a null back pointer.
  std::thread late([&] { counter->Post(); });
  late.join();
  loop.RunUntilIdle();
  EXPECT_EQ(0, counter->calls);
  // The base destructor calls DestroyNotify a second time, which finds no link left to clear.
  delete counter;
  loop.RunUntilIdle();  // deliveries outlive the object harmlessly
}

TEST_F(ThreadQueuedNotifyTest, EachWorkerPostArrivesOnceOnTheMainThread) {
  Counter counter;
  bool onMain = true;
  counter.onNotify = [&] { onMain = onMain && runloop::IsMainThread(); };
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i)
      counter.Post();
  });
  worker.join();
  EXPECT_EQ(0, counter.calls);
  loop.RunUntilIdle();
  EXPECT_EQ(5, counter.calls);
  EXPECT_TRUE(onMain);
}

TEST_F(ThreadQueuedNotifyTest, PostOnTheMainThreadCallsAtOnceAheadOfQueuedPosts) {
  Counter counter;
  std::thread worker([&] { counter.Post(); });
  worker.join();
  counter.Post();
  EXPECT_EQ(1, counter.calls);  // before the worker's, which still waits in the queue
  loop.RunUntilIdle();
  EXPECT_EQ(2, counter.calls);
  counter.DestroyNotify();
  // Even the direct main-thread path looks at the link first, so the count stays 2.
  counter.Post();
  EXPECT_EQ(2, counter.calls);
}

TEST_F(ThreadQueuedNotifyTest, PostArrivesWhileANestedModalRunRuns) {
  Counter counter;
  int depthAtDelivery = 0;
  counter.onNotify = [&] {
    depthAtDelivery = loop.RunDepth();
    loop.Stop();  // ends the nested run
  };
  std::thread worker;
  loop.Post([&] {
    // A modal session: the loop runs again inside a block until the notification ends it.
    worker = std::thread([&] { counter.Post(); });
    // The outer block has not returned, so only this inner run can deliver the post.
    EXPECT_EQ(runloop::RunResult::kStopped, loop.RunFor(runloop::kForever, false));
    loop.Stop();  // ends the outer run
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(1, counter.calls);
  // Depth 2 is the outer Run plus the RunFor inside its block.
  EXPECT_EQ(2, depthAtDelivery);
}

using ThreadQueuedNotifyDeathTest = ThreadQueuedNotifyTest;

TEST_F(ThreadQueuedNotifyDeathTest, DestroyingOffTheMainThreadStopsTheProcess) {
  EXPECT_DEATH(
      {
        Counter counter;
        std::thread([&] { counter.DestroyNotify(); }).join();
      },
      "check failed: runloop::IsMainThread");
}

}  // namespace
