#include "core/threads/detached_thread.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>

#include <atomic>

#include "platform/testing/scoped_restore.h"

namespace {

std::atomic<int> g_alive{0};

// Waits for stop, or ends at once when told to; counts live objects.
class DetachedWorker : public LDetachedThread {
 public:
  explicit DetachedWorker(bool endsAtOnce, LSignalObject* deleted = nullptr)
      : endsAtOnce_(endsAtOnce), deleted_(deleted) {
    g_alive.fetch_add(1);
  }
  ~DetachedWorker() override {
    g_alive.fetch_sub(1);
    if (deleted_)
      deleted_->Set();
  }
  void Run() override {
    if (!endsAtOnce_)
      Sleep();
  }

 private:
  bool endsAtOnce_;
  LSignalObject* deleted_;
};

// A thread that took itself off the list may still be deleting itself when StopAll returns.
int AliveOnceSelfDeletionsFinish(int expected) {
  while (g_alive.load() > expected)
    sched_yield();
  return g_alive.load();
}

TEST(DetachedThread, HundredStartStopCyclesLeaveNothingBehind) {
  for (int cycle = 0; cycle < 100; ++cycle) {
    LDetachedThreadRegistry registry;
    for (int i = 0; i < 4; ++i) {
      // Half of them end by themselves, racing StopAll for their own removal.
      auto* worker = new DetachedWorker(/*endsAtOnce=*/i % 2 == 1);
      registry.Add(worker);
      ASSERT_EQ(LDetachedThread::kStarted, worker->Start(&registry, LThread::kPriorityNormal));
    }
    LDetachedThread::StopAll(&registry);
    EXPECT_TRUE(registry.threads.IsEmpty());
  }
  EXPECT_EQ(0, AliveOnceSelfDeletionsFinish(0));
}

TEST(DetachedThread, AnEndedThreadLeavesTheListAndDeletesItself) {
  LDetachedThreadRegistry registry;
  LSignalObject deleted;
  auto* worker = new DetachedWorker(/*endsAtOnce=*/true, &deleted);
  registry.Add(worker);
  ASSERT_EQ(LDetachedThread::kStarted, worker->Start(&registry, LThread::kPriorityLow));
  ASSERT_TRUE(deleted.Wait(-1));
  registry.lock.Lock();
  EXPECT_TRUE(registry.threads.IsEmpty());
  registry.lock.Unlock();
  EXPECT_EQ(0, g_alive.load());
}

TEST(DetachedThread, FailedStartIsReportedAndStopAllStillFreesTheThread) {
  {
    LDetachedThreadRegistry registry;
    auto* unstarted = new DetachedWorker(/*endsAtOnce=*/false);
    registry.Add(unstarted);
    const ScopedRestore noThread = LThread::FailNextCreateForTesting();
    EXPECT_EQ(LDetachedThread::kStartFailed, unstarted->Start(&registry, LThread::kPriorityNormal));
    EXPECT_FALSE(unstarted->IsStarted());

    for (int i = 0; i < 2; ++i) {
      auto* running = new DetachedWorker(/*endsAtOnce=*/false);
      registry.Add(running);
      ASSERT_EQ(LDetachedThread::kStarted, running->Start(&registry, LThread::kPriorityNormal));
    }
    // Signalled threads end, leave the list and delete themselves; the unstarted one stays.
    LDetachedThread::SignalAll(&registry);
    EXPECT_EQ(1, AliveOnceSelfDeletionsFinish(1));
    registry.lock.Lock();
    EXPECT_EQ(unstarted, registry.threads.head);
    EXPECT_EQ(nullptr, unstarted->next);
    registry.lock.Unlock();
  }  // the registry's destructor deletes the unstarted one
  EXPECT_EQ(0, g_alive.load());
}

}  // namespace
