/*
 * Keeps one run-loop timer that can be armed again before it fires, and passes its expiry to the
 * installed shell, if there is one.
 */
#include "app/mainwindow/chrome/thanks_for_the_week_timer.h"

#include <algorithm>

#include "app/mainwindow/chrome/main_window_shell.h"

LThanksForTheWeekTimerHelper::~LThanksForTheWeekTimerHelper() {
  Remove();
}

void LThanksForTheWeekTimerHelper::Arm(int64_t delayMs) {
  delayMs = std::max(delayMs, kMinimumDelayMs);
  lock_.Lock();
  // OnTimer leaves timer_ set, so the id may belong to a timer that has already fired; when moving
  // it fails, a new timer takes its place.
  if (timer_ == 0 || !runloop::Main().SetTimerNextFire(timer_, delayMs))
    timer_ = runloop::Main().AddTimer(delayMs, [this](runloop::TimerId) { OnTimer(); });
  lock_.Unlock();
}

void LThanksForTheWeekTimerHelper::Remove() {
  lock_.Lock();
  if (timer_ != 0)
    runloop::Main().RemoveTimer(timer_);
  timer_ = 0;
  lock_.Unlock();
}

void LThanksForTheWeekTimerHelper::OnTimer() {
  if (LMainWindowShell* shell = LMainWindowShell::Installed())
    shell->OnThirtyMinuteTimer();
}
