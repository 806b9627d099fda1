#pragma once

#include <cstdint>

#include "core/threads/lock_object.h"
#include "platform/runloop/run_loop.h"

class LMainWindow;

// The main window's 30-minute timer: a one-shot run-loop timer whose expiry goes to the
// application shell. Arming an installed timer moves its fire time; the recursive lock guards
// installing and removing it against its firing. Owned by the main window; main thread.
class LThanksForTheWeekTimerHelper {
 public:
  static constexpr int64_t kDelayMs = 1800000;
  // Shorter delays count as this.
  static constexpr int64_t kMinimumDelayMs = 2;

  explicit LThanksForTheWeekTimerHelper(LMainWindow* owner) : owner_(owner) {}
  // Removes the timer.
  ~LThanksForTheWeekTimerHelper();
  LThanksForTheWeekTimerHelper(const LThanksForTheWeekTimerHelper&) = delete;
  LThanksForTheWeekTimerHelper& operator=(const LThanksForTheWeekTimerHelper&) = delete;

  // Installs the timer (or moves an installed one) to fire after `delayMs`.
  void Arm(int64_t delayMs);
  void Remove();
  bool IsInstalled() const { return timer_ != 0; }

 private:
  void OnTimer();

  LMainWindow* owner_;
  LLockObject lock_;
  runloop::TimerId timer_ = 0;
};
