#pragma once

#include <atomic>
#include <cstdint>

#include "core/threads/lock_object.h"
#include "core/threads/thread.h"
#include "platform/runloop/timer_queue.h"

class LQueuedNotifyDataHandler;

// The watch "TVDiskSpace" that warns when the disk holding the data folder runs low. Its thread
// only installs a one-shot timer on the main run loop and then waits to be stopped; the timer
// runs Check on the main thread, which posts message 32 to the main window when the free space
// falls below Settings "WarningMB" and 31 when it is back, each once per change.
//
// The first check comes 2 seconds after the start. Then, near the level or below it, the check
// repeats every 2 seconds; far above it, it waits as long as the space above the level would take
// to fill at kFastestFillMiBPerSecond, up to kLongestCheckIntervalMs (and that long without a
// level), so that an idle program seldom wakes for it yet warns within 2 seconds of the crossing
// of a disk that fills no faster. A new level takes effect at the check that CheckSoon arms.
// The timer stays while the program runs; the destructor removes it and stops the thread.
class ThreadFreeDiskSpace : public LThread {
 public:
  static constexpr int kSpaceLowMessage = 32;
  static constexpr int kSpaceBackMessage = 31;
  static constexpr int64_t kCheckIntervalMs = 2000;
  static constexpr int64_t kLongestCheckIntervalMs = 60000;
  // Faster than a local disk takes writes for long.
  static constexpr uint64_t kFastestFillMiBPerSecond = 4096;

  // `messageTarget`: the slot of the window's thread-message handler (null in it: nothing is
  // posted).
  explicit ThreadFreeDiskSpace(LQueuedNotifyDataHandler* const* messageTarget);
  ~ThreadFreeDiskSpace() override;

  void Run() override;
  // One check, on the main thread; arms the timer again.
  void Check();
  // Brings the next check forward to 2 seconds from now (the warning level may have changed).
  // Main thread; nothing before Run has installed the timer.
  void CheckSoon();

  // Whether the timer has been installed (by Run).
  bool HasTimerForTesting();
  // The stop request's name in the main window's worker stop sequence.
  void WaitForEnd() { StopAndWait(); }

 private:
  // Installs the timer, or moves an installed one, to fire `delayMs` from now. Under the lock.
  void ArmTimer(int64_t delayMs);
  // How long the next check may wait after one that found `freeMiB` against `warningMiB`.
  int64_t NextCheckDelayMs(uint32_t freeMiB, int warningMiB) const;

  LQueuedNotifyDataHandler* const* messageTarget_;
  std::atomic<bool> warned_{false};
  LLockObject timerLock_;       // guards timer_
  runloop::TimerId timer_ = 0;  // 0 until installed
};
