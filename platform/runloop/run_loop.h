#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runloop/timer_queue.h"

class ScopedRestore;

namespace runloop {

using Task = std::function<void()>;
using WatchId = uint64_t;
using HookId = uint64_t;
// Called with the descriptor and the poll events that it reported.
using FdCallback = std::function<void(int fd, short revents)>;

// Pass as a time-out to run or wait without a limit.
constexpr int64_t kForever = -1;

enum class RunResult {
  kHandledSource,  // a run that returns after one source dispatched one
  kTimedOut,       // the run's time was up
  kStopped,        // Stop() ended the run
};

// One poll() loop owned by one thread (the main loop by the main thread). Any thread may post
// blocks to it (an eventfd wakes it), arm one-shot timers and watch descriptors; only the owning
// thread runs it. Runs nest: a block, timer or descriptor call-back may run the loop again (a modal
// session), and every run delivers every kind of source. Posted blocks run in the order posted.
//
// One pass of a run first runs the blocks posted before the pass began, then the timers that were
// due and armed before it began, then the call-backs of descriptors that the last poll found ready;
// what a pass itself posts or arms waits for the next pass. A run that returns after one source
// leaves the rest of its pass to the next run, so blocks posted without end cannot keep a ready
// descriptor waiting.
//
// Time comes from the monotonic clock, or from a virtual clock that only tests move: with it the
// loop never wakes for a timer by itself; AdvanceClockForTesting wakes it, and timers fire exactly
// when the virtual time reaches them.
class Loop {
 public:
  // A loop owned by the calling thread.
  Loop();
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // --- Any thread.
  // Queues a block; it runs on the owning thread during a later pass.
  void Post(Task task);
  // Runs the block on the owning thread and returns once it has run. On the owning thread it runs
  // at once.
  void PostAndWait(Task task);
  // Runs a block once after delayMs milliseconds.
  void PostDelayed(int64_t delayMs, Task task);
  // Installs a one-shot timer that fires after delayMs. After firing it stays installed, idle,
  // until it is re-armed with SetTimerNextFire or removed.
  TimerId AddTimer(int64_t delayMs, TimerCallback callback);
  // Arms an installed timer to fire delayMs from now, replacing any earlier fire time. False when
  // the timer is not installed.
  [[nodiscard]] bool SetTimerNextFire(TimerId id, int64_t delayMs);
  // Uninstalls a timer; a timer that is firing right now finishes its call-back.
  void RemoveTimer(TimerId id);
  // Watches a descriptor for `events` (POLLIN, POLLOUT); the call-back runs on the owning thread
  // in each pass after a poll that reported the descriptor, until the watch is removed.
  WatchId AddFdWatch(int fd, short events, FdCallback callback);
  void RemoveFdWatch(WatchId id);
  // Ends the innermost run. From another thread the stop is posted and ends the run that runs it.
  void Stop();
  // Monotonic milliseconds (virtual when the virtual clock is on).
  int64_t NowMs() const;
  bool IsLoopThread() const;

  // --- Owning thread only.
  // Runs until Stop().
  void Run();
  // Runs for up to timeoutMs (kForever: no limit); with returnAfterSource the run returns after
  // the first block, timer or descriptor call-back that it dispatched.
  RunResult RunFor(int64_t timeoutMs, bool returnAfterSource);
  // Runs passes without waiting until a pass finds nothing to do; returns how many sources ran.
  int RunUntilIdle();
  // How many runs are active (0 when the loop is not running).
  int RunDepth() const { return static_cast<int>(frames_.size()); }
  // Calls `hook` each time a run is about to poll for new work (also the poll without a wait
  // that RunUntilIdle makes), in the order added. It is for a client library that buffers on
  // its own side of a watched descriptor (Xlib): there it flushes what it buffered and posts a
  // block for input it has already read, which the descriptor would never report again; a block
  // posted by a hook keeps that poll from waiting.
  HookId AddBeforeWaitHook(Task hook);
  void RemoveBeforeWaitHook(HookId id);

  // --- Tests.
  // Switches to the virtual clock, starting at startMs, until the returned restorer switches back
  // to the monotonic clock.
  ScopedRestore UseVirtualClockForTesting(int64_t startMs = 0);
  // Moves the virtual clock forward and wakes the loop. Any thread.
  void AdvanceClockForTesting(int64_t ms);
  // Drops every queued block, timer, watch and before-wait hook and returns to the monotonic
  // clock.
  void ResetForTesting();
  size_t InstalledTimerCountForTesting() const;

 private:
  friend Loop& Main();
  struct Frame {
    bool stopped = false;
  };
  struct PostedTask {
    uint64_t seq;
    Task task;
  };
  struct Watch {
    int fd;
    short events;
    std::shared_ptr<FdCallback> callback;
  };
  struct ReadyWatch {
    WatchId id;
    short revents;
  };

  explicit Loop(pid_t ownerTid);
  RunResult RunInternal(int64_t timeoutMs, bool returnAfterSource);
  int DispatchReady(int limit, const Frame& frame);
  void WaitForWork(int64_t deadlineMs);
  void Wake();

  const pid_t ownerTid_;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;  // guards everything below up to frames_
  std::deque<PostedTask> posts_;
  TimerQueue timers_;
  std::map<WatchId, Watch> watches_;
  WatchId nextWatchId_ = 1;
  uint64_t nextSeq_ = 1;  // orders posts and timer arming against passes

  // Owning thread only.
  uint64_t openPassSeq_ = 0;  // the pass that a run returning after one source left unfinished
  std::deque<ReadyWatch> readyWatches_;
  std::vector<Frame*> frames_;
  std::vector<std::pair<HookId, std::shared_ptr<Task>>> beforeWaitHooks_;
  HookId nextHookId_ = 1;

  std::atomic<bool> virtualClock_{false};
  std::atomic<int64_t> virtualNowMs_{0};
};

// The process's main loop, owned by the process's main thread (the thread whose id is the process
// id), whichever thread first asks for it; only that thread runs it.
Loop& Main();

// True on the process's main thread (on Linux its thread id is the process id).
bool IsMainThread();

}  // namespace runloop
