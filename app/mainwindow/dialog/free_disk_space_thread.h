#pragma once

#include <atomic>
#include <cstdint>

#include "core/threads/lock_object.h"
#include "core/threads/thread.h"
#include "platform/runloop/timer_queue.h"

class LQueuedNotifyDataHandler;

// The watch "TVDiskSpace" that warns when the disk holding the data folder runs low. Its thread
// only installs a one-shot timer on the main run loop and then waits to be stopped; the timer
// runs Check on the main thread every 2 seconds, which posts message 32 to the main window when
// the free space falls below Settings "WarningMB" and 31 when it is back, each once per change.
// The timer stays while the program runs; the destructor removes it and stops the thread.
class ThreadFreeDiskSpace : public LThread {
 public:
  static constexpr int kSpaceLowMessage = 32;
  static constexpr int kSpaceBackMessage = 31;
  static constexpr int64_t kCheckIntervalMs = 2000;

  // `messageTarget`: the slot of the window's thread-message handler (null in it: nothing is
  // posted).
  explicit ThreadFreeDiskSpace(LQueuedNotifyDataHandler* const* messageTarget);
  ~ThreadFreeDiskSpace() override;

  void Run() override;
  // One check, on the main thread; arms the timer again.
  void Check();

  // Whether the timer has been installed (by Run).
  bool HasTimerForTesting();
  // The stop request's name in the main window's worker stop sequence.
  void WaitForEnd() { StopAndWait(); }

 private:
  // Installs the timer, or moves an installed one, to fire 2 seconds from now. Under the lock.
  void ArmTimer();

  LQueuedNotifyDataHandler* const* messageTarget_;
  std::atomic<bool> warned_{false};
  LLockObject timerLock_;       // guards timer_
  runloop::TimerId timer_ = 0;  // 0 until installed
};
