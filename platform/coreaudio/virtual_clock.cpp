/*
 * Keeps the virtual time and renders attached listeners whenever it moves, by hand through
 * AdvanceUs or from the pacing thread; both go through AdvanceHeld. One mutex covers the time and
 * the listener list and stays held while listeners render. So Detach waits for a running render,
 * and a listener must not call the clock's locking methods from RenderUntil.
 */
#include "platform/coreaudio/virtual_clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace coreaudio {

namespace {

// The pacer's longest sleep, should no running device tell when it next renders.
constexpr int64_t kLongestSleepUs = 50000;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

int64_t MonotonicUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

VirtualClock::~VirtualClock() {
  StopRealTimePacing();
}

int64_t VirtualClock::FramesIn(int64_t us, int64_t rateHz) {
  // 1.5 s at 44100 Hz gives 44100 for the whole second and 22050 for the rest, 66150 in all.
  return us / kMicrosecondsPerSecond * rateHz +
         us % kMicrosecondsPerSecond * rateHz / kMicrosecondsPerSecond;
}

int64_t VirtualClock::UsFor(int64_t frames, int64_t rateHz) {
  // One frame at 44100 Hz lasts 22.7 us and gives 23; with 22, FramesIn would answer 0.
  return frames / rateHz * kMicrosecondsPerSecond +
         (frames % rateHz * kMicrosecondsPerSecond + rateHz - 1) / rateHz;
}

int64_t VirtualClock::NowUs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return nowUs_;
}

void VirtualClock::AdvanceUs(int64_t us) {
  std::lock_guard<std::mutex> hold(mutex_);
  (void)AdvanceHeld(us);
}

int64_t VirtualClock::AdvanceHeld(int64_t us) {
  // The clock never goes back: a zero or negative step leaves the time alone but still asks the
  // listeners.
  if (us > 0)
    nowUs_ += us;
  int64_t nextDueUs = INT64_MAX;
  for (Listener* listener : listeners_)
    nextDueUs = std::min(nextDueUs, listener->RenderUntil(nowUs_));
  return nextDueUs;
}

void VirtualClock::Attach(Listener* listener, int64_t* nowUs) {
  std::lock_guard<std::mutex> hold(mutex_);
  *nowUs = nowUs_;
  // Attaching twice must not render a listener twice per move.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
  listenersChanged_ = true;
  listenerOrStop_.notify_all();
}

void VirtualClock::Detach(Listener* listener) {
  std::lock_guard<std::mutex> hold(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  listenersChanged_ = true;
}

void VirtualClock::StartRealTimePacing() {
  if (pacing_)
    return;
  stopPacing_ = false;
  pacing_ = pthread_create(&pacer_, nullptr, &VirtualClock::PacingEntry, this) == 0;
}

void VirtualClock::StopRealTimePacing() {
  if (!pacing_)
    return;
  {
    // Set under the lock, so the pacer cannot miss the wake-up between testing its condition and
    // falling asleep.
    std::lock_guard<std::mutex> hold(mutex_);
    stopPacing_ = true;
  }
  listenerOrStop_.notify_all();
  pthread_join(pacer_, nullptr);
  pacing_ = false;
}

void* VirtualClock::PacingEntry(void* self) {
  static_cast<VirtualClock*>(self)->Pace();
  return nullptr;
}

void VirtualClock::Pace() {
  std::unique_lock<std::mutex> hold(mutex_);
  int64_t last = MonotonicUs();
  int64_t nextDueUs = nowUs_;
  while (!stopPacing_) {
    if (listeners_.empty()) {
      listenerOrStop_.wait(hold, [this] { return stopPacing_ || !listeners_.empty(); });
      // Pacing resumes from here: a device that starts now starts at the current time.
      last = MonotonicUs();
      nextDueUs = nowUs_;
      continue;
    }
    // Sleeps until a period falls due, or a device comes or goes.
    const int64_t sleepUs = std::clamp<int64_t>(nextDueUs - nowUs_, 0, kLongestSleepUs);
    // Cleared before the wait; left set, it would end every wait at once and keep the thread
    // spinning.
    listenersChanged_ = false;
    listenerOrStop_.wait_for(hold, std::chrono::microseconds(sleepUs),
                             [this] { return stopPacing_ || listenersChanged_; });
    const int64_t now = MonotonicUs();
    // Advances by the time that really passed, not by the sleep asked for, so late wake-ups are
    // made up.
    nextDueUs = AdvanceHeld(now - last);
    last = now;
  }
}

}  // namespace coreaudio
